#pragma once

#include "app/command_dispatcher.h"
#include "permissions/permissions_state.h"
#include "settings/settings_state.h"
#include "telemetry/usage_events.h"

#include <functional>
#include <vector>

namespace voxlet::permissions {

// The permissions' commands: `get_permissions`, `request_insertion_permission`,
// `list_microphones` for the settings page and `request_microphone_permission` for the microphone
// test, which records its outcome in `permissions`. A request is refused while `dictation_running`
// says a dictation runs. The states outlive the dispatcher.
std::vector<app::Command> permissions_commands(const settings::SettingsState& settings,
                                               telemetry::UsageEvents& events,
                                               PermissionsState& permissions,
                                               std::function<bool()> dictation_running);

} // namespace voxlet::permissions
