/*
 * Turns the registered key combination into dictation starts and stops. `apply_current_shortcut`
 * hands the facility a callback into `handle_shortcut_event`, which filters each event through the
 * shortcuts state and then decides by mode. A refused start ends in a notification instead of an
 * error to the caller, since a key press has nobody waiting for an answer.
 */
#include "program/shortcut_control.h"

#include "app/app.h"
#include "app/failure_notice.h"
#include "dictation/stop_active_dictation.h"
#include "shortcuts/shortcut_registration.h"

namespace voxlet::program {

namespace {

// A refused start shows nothing on the overlay; the person pressed the shortcut while working
// elsewhere and learns why from a notification.
void start_from_shortcut(Application& application) {
    if (auto started = application.dictations.start(); !started) {
        app::notify_failure(application.app, application.settings.values, started.error().text());
    }
}

} // namespace

Status apply_current_shortcut(Application& application) {
    auto& app = application.app;
    auto& facility = app.platform().shortcuts;
    // Set before the registration, so an outcome reported while it is still under way finds its
    // listener. Both callbacks refer to `application`, which has to live until the shortcuts are
    // unregistered.
    facility.set_binding_listener([&application](const Result<std::string>& outcome) {
        shortcuts::record_binding(application.app.shell(), application.shortcuts, outcome);
    });
    return shortcuts::apply_shortcut(facility, app.shell(), application.shortcuts,
                                     application.settings.values.get().shortcut,
                                     [&application](platform::ShortcutState event) {
                                         handle_shortcut_event(application, event);
                                     });
}

// In hold mode a press starts and the release stops. In the other mode the first press starts, its
// release is ignored and the next press stops.
void handle_shortcut_event(Application& application, platform::ShortcutState event) {
    const auto change =
        shortcuts::take_key_event(application.shortcuts, event == platform::ShortcutState::Pressed);
    if (change == shortcuts::KeyChange::None) {
        return;
    }
    const bool pressed = change == shortcuts::KeyChange::Pressed;
    // The mode is read at every event, so a saved change of mode works without registering the
    // shortcut again.
    if (application.settings.values.get().mode == settings::Mode::Hold) {
        if (pressed) {
            start_from_shortcut(application);
        } else {
            dictation::stop_active_dictation(application.dictation, dictation::StopKind::Stop);
        }
        return;
    }
    if (!pressed) {
        return;
    }
    // Decided by the dictation's state and not by counting presses, so a press also stops a
    // dictation that was started another way.
    const bool active = application.dictation.active.get() != nullptr;
    if (active) {
        dictation::stop_active_dictation(application.dictation, dictation::StopKind::Stop);
    } else {
        start_from_shortcut(application);
    }
}

} // namespace voxlet::program
