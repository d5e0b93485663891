#pragma once

#include "auth/credential.h"
#include "base/result.h"
#include "domain/auth_session.h"

#include <boost/asio/awaitable.hpp>

#include <optional>

namespace voxlet::app {
class App;
}

namespace voxlet::auth {

// Writes the credential of `session` (its client id and refresh token) to the system's secret
// store, replacing any earlier one. Nothing is written when it is too large or not valid text.
boost::asio::awaitable<Status> save_credential(app::App& app, const AuthSession& session);

// The stored credential, none when nothing is stored, or why it cannot be used.
boost::asio::awaitable<Result<std::optional<Credential>>> load_credential(app::App& app);

// Removes the stored credential; finding none is success.
boost::asio::awaitable<Status> delete_credential(app::App& app);

} // namespace voxlet::auth
