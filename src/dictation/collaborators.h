#pragma once

#include "auth/auth_state.h"
#include "dictation/capture_source.h"
#include "dictation/dictation_state.h"
#include "permissions/permissions_state.h"
#include "settings/settings_state.h"
#include "telemetry/usage_events.h"

#include <memory>

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

// What every dictation works with, made once when the program is composed. All of it outlives
// the dictations.
struct Collaborators {
    app::App& app; // the facilities, the runtime, the timings and the desktop's ways of typing
    api::ServiceClient& client;
    const settings::SettingsState& settings; // read when a dictation sets up
    auth::AuthState& account;                // the access token and the allowance
    telemetry::UsageEvents& events;
    permissions::PermissionsState& permissions; // a capture that starts grants the microphone
    DictationState& state;
    // The composition's slot of the source dictations record from: a test or benchmark may put
    // another source there before a dictation starts.
    const std::shared_ptr<CaptureSource>& capture;
};

} // namespace voxlet::dictation
