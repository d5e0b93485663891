#pragma once

#include "auth/auth_state.h"
#include "dictation/capture_source.h"
#include "dictation/dictation_state.h"
#include "permissions/permissions_state.h"
#include "platform/keyboard.h"
#include "settings/settings_state.h"
#include "telemetry/usage_events.h"

#include <memory>
#include <optional>

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

// What the session task needs from the moment a dictation started.
struct SessionStart {
    std::shared_ptr<ActiveDictation> active;
    std::optional<platform::WindowHandle> target_window; // where the text is typed
    bool main_window_focused = false;
};

// Runs the dictation's session on the runtime with the settings in force in `settings` when it
// sets up, talking to the service through `client`, recording from `capture` within the allowance
// in `account`, reporting its steps through `events`; it clears the active dictation in
// `dictation` when it ends. A capture that starts grants the microphone in `permissions`. All of
// them must outlive the session.
void start_session(app::App& app, api::ServiceClient& client,
                   const settings::SettingsState& settings, auth::AuthState& account,
                   telemetry::UsageEvents& events, permissions::PermissionsState& permissions,
                   DictationState& dictation, CaptureSource& capture, SessionStart start);

} // namespace voxlet::dictation
