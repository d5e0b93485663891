#pragma once

#include "app/command_dispatcher.h"
#include "dictation/dictation_state.h"
#include "settings/settings_state.h"

namespace voxlet::program {

// Commands that let end-to-end tests drive the running program. They are added to the
// dispatcher only when automation is switched on (VOXLET_AUTOMATION=1), never in normal runs.
//
// - `test_publish_snapshot` {snapshot}: publishes the given dictation snapshot into `state`.
std::vector<app::Command> automation_commands(const settings::SettingsState& settings,
                                              dictation::DictationState& state);

} // namespace voxlet::program
