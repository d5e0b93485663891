#pragma once

#include "auth/auth_state.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::app {
class App;
}

namespace voxlet::auth {

// Fetches the account's audio allowance, keeps it as the quota snapshot in `account` and publishes
// `account-state`. On failure nothing changes and nothing is published; the caller decides what
// the sentence means to it.
boost::asio::awaitable<Result<nlohmann::json>>
refresh_account(app::App& app, api::ServiceClient& client, AuthState& account);

} // namespace voxlet::auth
