#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace voxlet::auth {

// The signed-in session kept in memory: the account's tokens and when the access token expires.
struct AuthSession {
    std::string client_id;
    std::string access_token;
    std::string refresh_token;
    // None: the access token does not expire.
    std::optional<std::chrono::steady_clock::time_point> access_expires_at;
};

} // namespace voxlet::auth
