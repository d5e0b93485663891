#pragma once

#include "auth/auth_state.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::app {
class App;
}

namespace voxlet::auth {

// Ends the signed-in session of `account`, asks the service through `client` to revoke the
// refresh token (its answer does not matter), deletes the stored credential, clears the allowance
// and publishes `account-state`. Fails only when the credential cannot be deleted; the session is
// gone all the same, and nothing else changed.
boost::asio::awaitable<Status> sign_out_account(app::App& app, api::ServiceClient& client,
                                                AuthState& account);

} // namespace voxlet::auth
