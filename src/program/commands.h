#pragma once

#include "app/command_dispatcher.h"

#include <vector>

namespace voxlet::program {

// The commands that belong to the application itself rather than to one feature.
std::vector<app::Command> core_commands();

// Every command of the application: the core's and each feature's table.
std::vector<app::Command> application_commands();

} // namespace voxlet::program
