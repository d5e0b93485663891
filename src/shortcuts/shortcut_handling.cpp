/*
 * Registers the shortcut from the current settings with the platform and turns its press and
 * release events into dictation starts and stops. apply_shortcut releases the old registration
 * before it makes the new one, whose callback leads to handle_shortcut_event. The two share the
 * key-down flag in the app state, which lets the handler tell a real change from a repeated event.
 */
#include "shortcuts/shortcut_handling.h"

#include "app/app.h"
#include "app/events.h"
#include "dictation/snapshot.h"
#include "dictation/start_dictation.h"
#include "shortcuts/accelerator.h"

namespace voxlet::shortcuts {

namespace {
constexpr const char* unavailable =
    "This shortcut is already in use or unavailable. Choose a different combination.";
}

Status apply_shortcut(app::App& app) {
    auto& state = app.state();
    // Forgets any held key. If the release of the old shortcut never arrived, a flag left at true
    // would make the handler drop the first press of the new one.
    state.shortcut_key_down.store(false);
    const std::string combination = state.settings.get().shortcut;
    auto& facility = app.platform().shortcuts;
    if (!facility.unregister_all()) {
        return fail("Could not release the previous shortcut.");
    }
    if (auto reason = facility.unavailable()) {
        // Nothing can be registered here, which is no failure of the settings: the state says
        // so, and the user binds a desktop shortcut to the command line instead.
        const nlohmann::json shortcut_state{
            {"available", false}, {"description", reason->text()}, {"wayland", true}};
        // Stored as well as sent: the event reaches listeners now, and the stored value serves
        // code that asks later.
        state.shortcut_state.set(shortcut_state);
        (void)app.shell().emit(app::events::shortcut_state, shortcut_state);
        return {};
    }
    const auto accelerator = parse_accelerator(combination);
    if (!accelerator) {
        return fail(unavailable);
    }
    // The callback holds a reference to app, so app must outlive the registration.
    auto registered =
        facility.register_shortcut(*accelerator, [&app](platform::ShortcutState pressed) {
            handle_shortcut_event(app, pressed);
        });
    if (!registered) {
        return fail(unavailable);
    }
    const nlohmann::json shortcut_state{
        {"available", true}, {"description", combination}, {"wayland", false}};
    state.shortcut_state.set(shortcut_state);
    (void)app.shell().emit(app::events::shortcut_state, shortcut_state);
    return {};
}

void handle_shortcut_event(app::App& app, platform::ShortcutState event) {
    auto& state = app.state();
    const bool pressed = event == platform::ShortcutState::Pressed;
    // Writes the new key state and compares the old one in a single atomic step. For press, press,
    // release from an idle key, the old values are false, true, true: the first press and the
    // release go on, the repeat returns.
    if (state.shortcut_key_down.exchange(pressed) == pressed) {
        return; // auto-repeat while held, or a release that follows no press
    }
    // Comes after the flag update, so a key pressed during capture counts as held. If capture ends
    // before the key is released, its repeats still start nothing.
    if (pressed && state.shortcut_capture_active.load()) {
        return;
    }
    const std::string mode = state.settings.get().mode;
    if (mode == "hold") {
        if (pressed) {
            (void)dictation::start_dictation(app);
        } else {
            dictation::stop_active_dictation(app, dictation::StopKind::Stop);
        }
        return;
    }
    // Outside hold mode a press alone decides, and the release has done its work by clearing the
    // flag.
    if (!pressed) {
        return;
    }
    const bool active = state.active_dictation.get() != nullptr;
    if (active) {
        dictation::stop_active_dictation(app, dictation::StopKind::Stop);
    } else {
        (void)dictation::start_dictation(app);
    }
}

} // namespace voxlet::shortcuts
