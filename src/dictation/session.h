#pragma once

#include "dictation/active_dictation.h"
#include "dictation/collaborators.h"
#include "platform/keyboard.h"

#include <memory>
#include <optional>

namespace voxlet::dictation {

// What the session task needs from the moment a dictation started.
struct SessionStart {
    std::shared_ptr<ActiveDictation> active;
    std::optional<platform::WindowHandle> target_window; // where the text is typed
    bool main_window_focused = false;
};

// Runs the dictation's session on the runtime with the settings in force when it sets up,
// recording within the account's allowance and reporting its steps as usage events; it clears the
// active dictation when it ends. A capture that starts grants the microphone.
void start_session(const Collaborators& with, SessionStart start);

} // namespace voxlet::dictation
