#pragma once

#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace voxlet::app {
class App;
}

namespace voxlet::auth {

// The bearer token for an authenticated call. A stale token is first refreshed with the stored
// refresh token; callers arriving meanwhile wait for that one refresh instead of starting their
// own. A failed refresh leaves the session and the stored credential as they were.
boost::asio::awaitable<Result<std::string>> current_access_token(app::App& app);

} // namespace voxlet::auth
