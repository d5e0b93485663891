#pragma once

#include <chrono>
#include <string>

namespace voxlet::auth {

// The signed-in session kept in memory while the computer is connected. The refresh token and
// the access token never leave memory except for the credential store and the service.
struct AuthSession {
    std::string client_id;
    std::string refresh_token;
    // Empty after a restore, until the first refresh.
    std::string access_token;
    // The access token is used while the monotonic clock is before this instant; a lifetime too
    // long for the clock ends at the clock's last instant.
    std::chrono::steady_clock::time_point expires_at;

    [[nodiscard]] bool has_valid_access_token(std::chrono::steady_clock::time_point now) const {
        return !access_token.empty() && now < expires_at;
    }
};

} // namespace voxlet::auth
