#include "program/save_settings.h"

#include "app/app.h"
#include "app/events.h"
#include "permissions/permissions.h"
#include "program/shortcut_control.h"
#include "settings/settings_codec.h"
#include "settings/settings_file.h"
#include "settings/settings_validation.h"

namespace voxlet::program {

namespace {

Status switch_autostart(app::App& app, bool enabled) {
    auto& autostart = app.platform().autostart;
    return enabled ? autostart.register_at_login() : autostart.unregister_at_login();
}

Result<std::filesystem::path> settings_file_path(app::App& app) {
    auto folder = app.platform().paths.settings_folder();
    if (!folder) {
        return folder.error();
    }
    return *folder / settings::settings_file_name;
}

} // namespace

Result<settings::Settings> save_settings(Application& application, settings::Settings next) {
    auto& app = application.app;
    auto& state = application.settings.values;
    if (auto invalid = settings::validate_settings(next)) {
        return *invalid;
    }
    if (application.dictation.active.get()) {
        return fail("Finish your dictation before changing settings.");
    }
    const settings::Settings old = state.get();
    next.wayland_shortcut_enabled = old.wayland_shortcut_enabled;
    const bool shortcut_changed = next.shortcut != old.shortcut;
    const bool autostart_changed = next.autostart != old.autostart;
    state.set(next);

    auto rollback = [&](Sentence message) -> Result<settings::Settings> {
        state.set(old);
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
    // The file and the stored record change together under the settings lock.
    auto written = state.with([&](settings::Settings& current) -> Status {
        auto path = settings_file_path(app);
        if (!path) {
            return path.error();
        }
        if (auto write = settings::write_settings_file(next, *path); !write) {
            return write;
        }
        current = next;
        return {};
    });
    if (!written) {
        return rollback(written.error());
    }
    if (next.microphone != old.microphone) {
        application.permissions.microphone.set(permissions::MicrophoneAccess::Unknown);
    }
    (void)app.shell().emit(app::events::settings_state, settings::encode_settings(next));
    permissions::publish_permissions(app, application.usage_events, application.permissions);
    return next;
}

} // namespace voxlet::program
