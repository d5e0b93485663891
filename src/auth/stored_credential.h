#pragma once

#include "auth/auth_session.h"
#include "auth/credential.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <optional>

namespace voxlet::app {
class App;
}

namespace voxlet::auth {

// Writes the credential of `session` (its client id and refresh token) to the system's secret
// store under the service's origin, replacing any earlier one of that origin. Nothing is written
// when it is too large or not valid text.
boost::asio::awaitable<Status> save_credential(app::App& app, const AuthSession& session);

// The credential stored for the service's origin, none when nothing is stored for it, or why it
// cannot be used.
boost::asio::awaitable<Result<std::optional<Credential>>> load_credential(app::App& app);

// Removes the credential stored for the service's origin; finding none is success.
boost::asio::awaitable<Status> delete_credential(app::App& app);

} // namespace voxlet::auth
