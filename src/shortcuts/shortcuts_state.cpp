/*
 * Builds the status payload and reduces raw key events to real changes with two atomic flags.
 */
#include "shortcuts/shortcuts_state.h"

namespace voxlet::shortcuts {

nlohmann::json to_json(const ShortcutStatus& status) {
    nlohmann::json payload{{"available", status.available}, {"description", status.description}};
    // Left out while unset, so that unknown stays distinct from false.
    if (status.wayland) {
        payload["wayland"] = *status.wayland;
    }
    return payload;
}

KeyChange take_key_event(ShortcutsState& state, bool pressed) {
    // The exchange stores the new state and returns the old one in a single step: a repeated press
    // finds true and ends here.
    if (state.key_down.exchange(pressed) == pressed) {
        return KeyChange::None;
    }
    if (pressed && state.capture_active.load()) {
        return KeyChange::None;
    }
    return pressed ? KeyChange::Pressed : KeyChange::Released;
}

void record_unavailable(ShortcutsState& state, std::string sentence) {
    state.status.set(ShortcutStatus{.available = false, .description = std::move(sentence)});
}

} // namespace voxlet::shortcuts
