#pragma once

#include "app/command_dispatcher.h"
#include "permissions/permissions_state.h"

#include <vector>

namespace voxlet::permissions {

// "list_microphones" for the settings page and "request_microphone_permission" for the microphone
// test, which records its outcome in `permissions`.
std::vector<app::Command> microphone_commands(PermissionsState& permissions);

} // namespace voxlet::permissions
