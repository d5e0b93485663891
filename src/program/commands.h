#pragma once

#include "app/command_dispatcher.h"
#include "program/application.h"

#include <vector>

namespace voxlet::program {

// The commands that belong to the application itself rather than to one feature. They reach the
// features' state through `application`, which outlives them.
std::vector<app::Command> core_commands(Application& application);

// Every command of the application: the core's and each feature's table.
std::vector<app::Command> application_commands(Application& application);

} // namespace voxlet::program
