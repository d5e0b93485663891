#pragma once

#include "app/command_dispatcher.h"
#include "auth/auth_state.h"

#include <vector>

namespace voxlet::auth {

// The account's command `refresh_quota`, on `account`, which outlives the dispatcher
// (`start_login` and `sign_out` are the core's).
std::vector<app::Command> auth_commands(AuthState& account);

} // namespace voxlet::auth
