#pragma once

#include "base/result.h"
#include "platform/global_shortcuts.h"
#include "platform/shell.h"
#include "shortcuts/shortcuts_state.h"

#include <functional>
#include <string>

namespace voxlet::shortcuts {

// The sentence for a combination that cannot be registered.
inline constexpr const char* unavailable_sentence =
    "This shortcut is already in use or unavailable. Choose a different combination.";

// What the shortcut state says while the desktop has not answered a registration yet.
inline constexpr const char* waiting_sentence = "Waiting for the desktop to bind the shortcut.";

// Registers `combination` with `facility` in place of the previous shortcut, with presses and
// releases going to `on_event`, and on success stores the status in `state` and sends
// `shortcut-state` through `shell`. On failure the status is left as it was. Where the desktop
// binds later, the status says it waits for the desktop.
Status apply_shortcut(platform::GlobalShortcuts& facility, platform::Shell& shell,
                      ShortcutsState& state, const std::string& combination,
                      std::function<void(platform::ShortcutState)> on_event);

// Stores and sends the status for a desktop's later answer to a registration: the trigger as the
// desktop describes it, or why it bound nothing.
void record_binding(platform::Shell& shell, ShortcutsState& state,
                    const Result<std::string>& outcome);

} // namespace voxlet::shortcuts
