#pragma once

#include "auth/auth_state.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace voxlet::app {
class App;
}

namespace voxlet::auth {

// The `account-state` payload: `connected`, `connecting`, `quota` and `error`.
nlohmann::json account_state_payload(const AuthState& account, bool connected);

// Records `error` as the account error in `account` (none clears it) and sends `account-state` to
// every window. Never waits for the session lock: while it is busy the account counts as
// connected.
void publish_account_state(app::App& app, AuthState& account, std::optional<std::string> error);

} // namespace voxlet::auth
