#pragma once

#include "app/command_dispatcher.h"

#include <vector>

namespace voxlet::output {

// The text output's commands: `copy_result`.
std::vector<app::Command> output_commands();

} // namespace voxlet::output
