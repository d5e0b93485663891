#pragma once

#include "auth/auth_state.h"
#include "base/result.h"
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

// Starts dictations with the collaborators it was made with; the page, the shortcut and the
// command line all start one through it.
class Dictations {
public:
    explicit Dictations(Collaborators with) : m_with(with) {}
    Dictations(const Dictations&) = delete;
    Dictations& operator=(const Dictations&) = delete;

    // Starts a dictation talking to the service, recording within the account's allowance,
    // unless a guard refuses it (a microphone check under way, a result waiting in the dictation
    // state among them); a start while one runs does nothing.
    Status start();

    // What the dictations work with, for the feature's commands.
    [[nodiscard]] const Collaborators& collaborators() const { return m_with; }

private:
    Collaborators m_with;
};

} // namespace voxlet::dictation
