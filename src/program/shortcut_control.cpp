#include "program/shortcut_control.h"

#include "app/app.h"
#include "dictation/snapshot.h"
#include "dictation/start_dictation.h"
#include "shortcuts/shortcut_registration.h"

namespace voxlet::program {

Status apply_current_shortcut(app::App& app) {
    return shortcuts::apply_shortcut(
        app, app.state().settings.get().shortcut,
        [&app](platform::ShortcutState event) { handle_shortcut_event(app, event); });
}

void handle_shortcut_event(app::App& app, platform::ShortcutState event) {
    auto& state = app.state();
    const bool pressed = event == platform::ShortcutState::Pressed;
    if (state.shortcut_key_down.exchange(pressed) == pressed) {
        return; // auto-repeat while held, or a release that follows no press
    }
    if (pressed && state.shortcut_capture_active.load()) {
        return;
    }
    if (state.settings.get().mode == settings::Mode::Hold) {
        if (pressed) {
            (void)dictation::start_dictation(app);
        } else {
            dictation::stop_active_dictation(app, dictation::StopKind::Stop);
        }
        return;
    }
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

} // namespace voxlet::program
