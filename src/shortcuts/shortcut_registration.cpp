/*
 * Replaces the registered shortcut with the given combination and reports the result. The caller
 * supplies the callback for presses and releases, which keeps dictation logic out of this code.
 * The shortcut state is stored and sent as the last step, after the registration has succeeded.
 */
#include "shortcuts/shortcut_registration.h"

#include "app/app.h"
#include "app/events.h"
#include "shortcuts/accelerator.h"

namespace voxlet::shortcuts {

Status apply_shortcut(app::App& app, const std::string& combination,
                      std::function<void(platform::ShortcutState)> on_event) {
    auto& state = app.state();
    // Clears a key-down state left by the old shortcut, which would otherwise make the next press
    // look like a repeat.
    state.shortcut_key_down.store(false);
    auto& facility = app.platform().shortcuts;
    if (!facility.unregister_all()) {
        return fail("Could not release the previous shortcut.");
    }
    const auto accelerator = parse_accelerator(combination);
    if (!accelerator) {
        return fail(unavailable_sentence);
    }
    if (auto registered = facility.register_shortcut(*accelerator, std::move(on_event));
        !registered) {
        return fail(unavailable_sentence);
    }
    const nlohmann::json shortcut_state{
        {"available", true}, {"description", combination}, {"wayland", false}};
    state.shortcut_state.set(shortcut_state);
    (void)app.shell().emit(app::events::shortcut_state, shortcut_state);
    return {};
}

} // namespace voxlet::shortcuts
