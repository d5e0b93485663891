#pragma once

#include "auth/auth_state.h"
#include "base/result.h"
#include "dictation/dictation_state.h"
#include "settings/settings_state.h"

#include <boost/asio/awaitable.hpp>

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

// Fetches the pending dictation's result from the service and shows it for copying; the pending
// id is kept when the result could not be fetched.
boost::asio::awaitable<Status> recover_result(app::App& app, api::ServiceClient& client,
                                              const settings::SettingsState& settings,
                                              auth::AuthState& account, DictationState& dictation);

// Deletes the pending dictation on the service and forgets it.
boost::asio::awaitable<Status> discard_result(app::App& app, api::ServiceClient& client,
                                              const settings::SettingsState& settings,
                                              auth::AuthState& account, DictationState& dictation);

// Forgets the pending and the last result, as a sign-out does (nothing is asked of the service),
// and shows the windows the idle state.
void forget_results(app::App& app, const settings::SettingsState& settings,
                    DictationState& dictation);

} // namespace voxlet::dictation
