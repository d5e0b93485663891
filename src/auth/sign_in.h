#pragma once

#include "auth/auth_state.h"
#include "telemetry/usage_events.h"

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::app {
class App;
}

namespace voxlet::auth {

// Starts the browser sign-in on the runtime without waiting for it. The `connecting` flag of
// `account` is already set; the task clears it when it ends and publishes `account-state` with
// the outcome. A sign-in that connects is reported through `events`. `client` and the states must
// outlive the runtime's tasks.
void start_sign_in_task(app::App& app, api::ServiceClient& client, AuthState& account,
                        telemetry::UsageEvents& events);

} // namespace voxlet::auth
