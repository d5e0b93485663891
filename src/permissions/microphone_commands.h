#pragma once

#include "app/command_dispatcher.h"
#include "permissions/permissions_state.h"
#include "settings/settings_state.h"
#include "telemetry/usage_events.h"

#include <functional>
#include <vector>

namespace voxlet::permissions {

// "list_microphones" for the settings page and "request_microphone_permission" for the microphone
// test, which records its outcome in `permissions` and is refused while `dictation_running` says
// a dictation runs.
std::vector<app::Command> microphone_commands(const settings::SettingsState& settings,
                                              telemetry::UsageEvents& events,
                                              PermissionsState& permissions,
                                              std::function<bool()> dictation_running);

} // namespace voxlet::permissions
