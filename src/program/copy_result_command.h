#pragma once

#include "app/command_dispatcher.h"
#include "dictation/dictation_state.h"
#include "telemetry/usage_events.h"

#include <vector>

namespace voxlet::program {

// The text output's commands: `copy_result`, which settles a manual result (dictation) and reports
// the copy (telemetry, through `events`), so it belongs to the composition. `events` and
// `dictation_state` outlive the dispatcher.
std::vector<app::Command> output_commands(telemetry::UsageEvents& events,
                                          dictation::DictationState& dictation_state);

} // namespace voxlet::program
