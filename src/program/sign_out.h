#pragma once

#include "auth/auth_state.h"
#include "base/result.h"
#include "dictation/dictation_state.h"
#include "settings/settings_state.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::app {
class App;
}

namespace voxlet::program {

// Signs this computer out: cancels a running dictation, ends the session, asks the service through
// `client` to revoke the refresh token (its answer does not matter), deletes the stored credential
// and clears the allowance in `account` and the pending and last results in `dictation_state`.
// Fails only when the credential cannot be deleted; the session is gone all the same and the next
// start restores the sign-in.
boost::asio::awaitable<Result<nlohmann::json>> sign_out(app::App& app, api::ServiceClient& client,
                                                        const settings::SettingsState& settings,
                                                        auth::AuthState& account,
                                                        dictation::DictationState& dictation_state);

} // namespace voxlet::program
