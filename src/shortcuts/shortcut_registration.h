#pragma once

#include "base/result.h"
#include "platform/global_shortcuts.h"

#include <functional>
#include <string>

namespace voxlet::app {
class App;
}

namespace voxlet::shortcuts {

// The sentence for a combination that cannot be registered.
inline constexpr const char* unavailable_sentence =
    "This shortcut is already in use or unavailable. Choose a different combination.";

// What the shortcut state says while the desktop has not answered a registration yet.
inline constexpr const char* waiting_sentence = "Waiting for the desktop to bind the shortcut.";

// Registers `combination` in place of the previous shortcut, with presses and releases going to
// `on_event`, and on success stores and sends `shortcut-state`. On failure the shortcut state is
// left as it was. Where the desktop binds later, the state says it waits for the desktop.
Status apply_shortcut(app::App& app, const std::string& combination,
                      std::function<void(platform::ShortcutState)> on_event);

// Stores and sends the shortcut state for a desktop's later answer to a registration: the
// trigger as the desktop describes it, or why it bound nothing.
void record_binding(app::App& app, const Result<std::string>& outcome);

} // namespace voxlet::shortcuts
