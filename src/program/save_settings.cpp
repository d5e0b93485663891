/*
 * Applies a settings record so that it takes effect completely or is undone. The record is
 * checked, put in force in memory, then carried to the shortcut, the login registration and the
 * file, in that order. Each of these three can fail and then goes through `rollback`. The windows
 * hear of the change only after the file is written, so they are not shown settings that are later
 * withdrawn.
 */
#include "program/save_settings.h"

#include "app/app.h"
#include "app/events.h"
#include "permissions/permissions.h"
#include "program/shortcut_control.h"
#include "settings/settings_codec.h"
#include "settings/settings_validation.h"

namespace voxlet::program {

namespace {

Status switch_autostart(app::App& app, bool enabled) {
    auto& autostart = app.platform().autostart;
    return enabled ? autostart.register_at_login() : autostart.unregister_at_login();
}

} // namespace

Result<settings::Settings> save_settings(Application& application, settings::Settings next) {
    auto& app = application.app;
    auto& state = application.settings;
    if (auto invalid = settings::validate_settings(next)) {
        return *invalid;
    }
    if (application.dictation.active.get()) {
        return fail("Finish your dictation before changing settings.");
    }
    const settings::Settings old = state.values.get();
    // This member is not the caller's to change: whatever `next` brings is replaced by the value
    // in force.
    next.wayland_shortcut_enabled = old.wayland_shortcut_enabled;
    const bool shortcut_changed = next.shortcut != old.shortcut;
    const bool autostart_changed = next.autostart != old.autostart;
    // Has to come before the shortcut step, because `apply_current_shortcut` reads the combination
    // from the state and not from `next`.
    settings::put_in_force(state, next);

    // Restores the state first, for the same reason, then redoes only what differs between the two
    // records. The results of the undo steps are dropped, so the caller gets the sentence of the
    // failure that started it.
    auto rollback = [&](Sentence message) -> Result<settings::Settings> {
        settings::put_in_force(state, old);
        if (shortcut_changed) {
            (void)program::apply_current_shortcut(application);
        }
        if (autostart_changed) {
            (void)switch_autostart(app, old.autostart);
        }
        return message;
    };

    if (shortcut_changed) {
        if (auto applied = program::apply_current_shortcut(application); !applied) {
            return rollback(applied.error());
        }
    }
    if (autostart_changed && !switch_autostart(app, next.autostart)) {
        return rollback(Sentence("Could not change login startup. Check your system permissions."));
    }
    if (auto written = settings::save_in_force(state, app.platform().paths, next); !written) {
        return rollback(written.error());
    }
    // Done ahead of the publish below, so that the windows are not sent the access remembered for
    // the previous microphone.
    if (next.microphone != old.microphone) {
        permissions::forget_microphone_access(application.permissions);
    }
    (void)app.shell().emit(app::events::settings_state, settings::encode_settings(next));
    permissions::publish_permissions(app, application.usage_events, application.permissions);
    return next;
}

} // namespace voxlet::program
