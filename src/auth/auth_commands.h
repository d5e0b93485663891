#pragma once

#include "app/command_dispatcher.h"
#include "auth/auth_state.h"

#include <vector>

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::auth {

// The account's command `refresh_quota`, on `client` and `account`, which outlive the dispatcher
// (`start_login` and `sign_out` are the core's).
std::vector<app::Command> auth_commands(api::ServiceClient& client, AuthState& account);

} // namespace voxlet::auth
