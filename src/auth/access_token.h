#pragma once

#include "auth/auth_state.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::app {
class App;
}

namespace voxlet::auth {

// The bearer token for an authenticated call. A stale token is first refreshed with the stored
// refresh token; callers arriving meanwhile wait for that one refresh instead of starting their
// own. A failed refresh leaves the session in `account` and the stored credential as they were.
boost::asio::awaitable<Result<std::string>>
current_access_token(app::App& app, api::ServiceClient& client, AuthState& account);

// A token that is valid now, without waiting and without refreshing (none while a refresh holds
// the session): a usage event never holds up a refresh and never causes one.
std::optional<std::string> valid_token_now(AuthState& account);

} // namespace voxlet::auth
