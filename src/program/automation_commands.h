#pragma once

#include "app/command_dispatcher.h"

namespace voxlet::program {

// Commands that let end-to-end tests drive the running program. They are added to the
// dispatcher only when automation is switched on (VOXLET_AUTOMATION=1), never in normal runs.
//
// - `test_publish_snapshot` {snapshot}: publishes the given dictation snapshot.
std::vector<app::Command> automation_commands();

} // namespace voxlet::program
