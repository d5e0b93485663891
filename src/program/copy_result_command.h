#pragma once

#include "app/command_dispatcher.h"
#include "dictation/dictation_state.h"

#include <vector>

namespace voxlet::program {

// The text output's commands: `copy_result`, which settles a manual result (dictation) and reports
// the copy (telemetry), so it belongs to the composition. `dictation_state` outlives the
// dispatcher.
std::vector<app::Command> output_commands(dictation::DictationState& dictation_state);

} // namespace voxlet::program
