#pragma once

#include "auth/auth_state.h"
#include "base/result.h"
#include "dictation/capture_source.h"
#include "dictation/dictation_state.h"
#include "permissions/permissions_state.h"
#include "settings/settings_state.h"
#include "telemetry/usage_events.h"

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

// Starts a dictation talking to the service through `client`, recording from `capture` within the
// allowance in `account` (its steps reported through `events`), unless a guard
// refuses it (a microphone check in `permissions`, a result waiting in `dictation` among them); a
// start while one runs does nothing.
Status start_dictation(app::App& app, api::ServiceClient& client,
                       const settings::SettingsState& settings, auth::AuthState& account,
                       telemetry::UsageEvents& events, permissions::PermissionsState& permissions,
                       DictationState& dictation, CaptureSource& capture);

} // namespace voxlet::dictation
