#include "shortcuts/shortcut_registration.h"

#include "app/events.h"
#include "shortcuts/accelerator.h"

namespace voxlet::shortcuts {

namespace {

void publish(platform::Shell& shell, ShortcutsState& state, ShortcutStatus status) {
    auto payload = to_json(status);
    state.status.set(std::move(status));
    (void)shell.emit(app::events::shortcut_state, payload);
}

} // namespace

Status apply_shortcut(platform::GlobalShortcuts& facility, platform::Shell& shell,
                      ShortcutsState& state, const std::string& combination,
                      std::function<void(platform::ShortcutState)> on_event) {
    state.key_down.store(false);
    if (!facility.unregister_all()) {
        return fail("Could not release the previous shortcut.");
    }
    if (auto reason = facility.unavailable()) {
        // Nothing can be registered here, which is no failure of the settings: the state says
        // so, and the user binds a desktop shortcut to the command line instead.
        publish(shell, state,
                ShortcutStatus{.available = false, .description = reason->text(), .wayland = true});
        return {};
    }
    const auto accelerator = parse_accelerator(combination);
    if (!accelerator) {
        return fail(unavailable_sentence);
    }
    if (facility.binds_later()) {
        // Stored before the request goes out, so the desktop's answer, however quick, follows it.
        publish(
            shell, state,
            ShortcutStatus{.available = false, .description = waiting_sentence, .wayland = true});
    }
    if (auto registered = facility.register_shortcut(*accelerator, std::move(on_event));
        !registered) {
        return fail(unavailable_sentence);
    }
    if (facility.binds_later()) {
        return {};
    }
    publish(shell, state,
            ShortcutStatus{.available = true, .description = combination, .wayland = false});
    // Another program may take the combination while the facility lets it go (while text is
    // typed); the state then says so until the facility has it back.
    facility.set_grab_listener([&shell, &state, combination](const Status& grab) {
        publish(shell, state,
                ShortcutStatus{.available = grab.has_value(),
                               .description = grab ? combination : grab.error().text(),
                               .wayland = false});
    });
    return {};
}

void record_binding(platform::Shell& shell, ShortcutsState& state,
                    const Result<std::string>& outcome) {
    // Available only once the desktop bound it, described as the desktop describes the trigger,
    // which the user may have chosen differently from the combination in the settings.
    publish(shell, state,
            ShortcutStatus{.available = outcome.has_value(),
                           .description = outcome ? *outcome : outcome.error().text(),
                           .wayland = true});
}

} // namespace voxlet::shortcuts
