#pragma once

#include "app/command_dispatcher.h"

#include <vector>

namespace voxlet::permissions {

// "list_microphones" for the settings page and "request_microphone_permission" for the microphone
// test.
std::vector<app::Command> microphone_commands();

} // namespace voxlet::permissions
