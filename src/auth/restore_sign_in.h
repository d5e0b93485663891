#pragma once

#include "auth/auth_state.h"
#include "telemetry/usage_events.h"

#include <functional>

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::app {
class App;
}

namespace voxlet::auth {

// Restores the stored sign-in at start-up and then refreshes the account in `account`
// periodically; a restored sign-in is reported through `events`. Started once, never awaited.
// `when_restored`, if given, runs on the user-interface thread once the restore has ended, whatever
// its outcome.
void start_restore_sign_in(app::App& app, api::ServiceClient& client, AuthState& account,
                           telemetry::UsageEvents& events,
                           std::function<void()> when_restored = {});

} // namespace voxlet::auth
