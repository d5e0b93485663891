#pragma once

#include "auth/auth_session.h"
#include "base/result.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace voxlet::auth {

// Lifetime of an access token when the service states none usable.
inline constexpr std::chrono::seconds default_token_lifetime{3540};

// Turns the service's token reply into a session for `client_id`. Both tokens must be text (a
// reply without a new refresh token is refused); the access token is used until 60 seconds before
// the `expires_in` the service states, counted from `now`.
Result<AuthSession>
parse_token_response(const nlohmann::json& reply, const std::string& client_id,
                     std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

} // namespace voxlet::auth
