#pragma once

#include "app/command_dispatcher.h"

#include <vector>

namespace voxlet::auth {

// The account's commands: `refresh_quota` and `sign_out` (`start_login`'s entry check is the
// core's).
std::vector<app::Command> auth_commands();

} // namespace voxlet::auth
