#pragma once

#include "app/command_dispatcher.h"
#include "auth/auth_state.h"
#include "telemetry/usage_events.h"

#include <vector>

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::auth {

// The account's commands: `start_login` (the browser sign-in, its connect reported through
// `events`) and `refresh_quota`, on `client` and `account`, which outlive the dispatcher
// (`sign_out` spans features and is the composition's).
std::vector<app::Command> auth_commands(api::ServiceClient& client, AuthState& account,
                                        telemetry::UsageEvents& events);

} // namespace voxlet::auth
