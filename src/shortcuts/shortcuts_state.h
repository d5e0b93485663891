#pragma once

#include "base/guarded.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>
#include <string>

namespace voxlet::shortcuts {

// Whether the global shortcut works, and the words the page shows for it: the combination, the
// desktop's description of its trigger, or why there is none.
struct ShortcutStatus {
    bool available = false;
    std::string description = "Setting up\u2026";
    // Known once the desktop said how it binds shortcuts: true where the desktop binds them
    // itself or binds none (a Wayland session).
    std::optional<bool> wayland;

    bool operator==(const ShortcutStatus&) const = default;
};

// The `shortcut-state` payload.
nlohmann::json to_json(const ShortcutStatus& status);

// The shortcut feature's state. Each member has its own lock or is atomic.
struct ShortcutsState {
    Guarded<ShortcutStatus> status;
    // Tells a press from the desktop's auto-repeat while the combination is held.
    std::atomic<bool> key_down{false};
    // While the settings page records a new combination, the current one starts nothing.
    std::atomic<bool> capture_active{false};
};

// What a press or release of the combination means: nothing for the desktop's auto-repeat while
// it is held, for a release that follows no press, and for a press while the settings page
// records a new combination.
enum class KeyChange { None, Pressed, Released };
KeyChange take_key_event(ShortcutsState& state, bool pressed);

// Keeps the sentence for a shortcut that could not be registered as its status, without sending
// it (the windows ask for the state when they load).
void record_unavailable(ShortcutsState& state, std::string sentence);

} // namespace voxlet::shortcuts
