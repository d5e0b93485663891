#pragma once

#include "app/command_dispatcher.h"

#include <vector>

namespace voxlet::program {

// The text output's commands: `copy_result`, which settles a manual result (dictation) and reports
// the copy (telemetry), so it belongs to the composition.
std::vector<app::Command> output_commands();

} // namespace voxlet::program
