#pragma once

#include "auth/auth_state.h"
#include "base/result.h"
#include "telemetry/usage_events.h"

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::app {
class App;
}

namespace voxlet::auth {

// Starts the browser sign-in on the runtime without waiting for it, unless one runs already. The
// `connecting` flag of `account` stays set until the task ends, which publishes `account-state`
// with the outcome. A sign-in that connects is reported through `events`. `client` and the states
// must outlive the runtime's tasks.
Status start_sign_in(app::App& app, api::ServiceClient& client, AuthState& account,
                     telemetry::UsageEvents& events);

} // namespace voxlet::auth
