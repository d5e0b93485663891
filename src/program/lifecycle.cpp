/*
 * Connects the launch arguments, a second launch, a window's close request and the tray menu to
 * the shell and the dictation. The parsed options feed the setup step, which runs once before the
 * event loop; the other functions answer events after that. Control commands from a first launch
 * and from a forwarded one both end in `run_control_command`, but the first launch's waits for the
 * sign-in restore while a forwarded one runs at once. Calls cast to void are best effort, whereas
 * `show_settings` reports each step that fails.
 */
#include "program/lifecycle.h"

#include "app/app.h"
#include "app/events.h"
#include "auth/restore_sign_in.h"
#include "dictation/stop_active_dictation.h"
#include "program/exit.h"
#include "program/shortcut_control.h"
#include "shortcuts/shortcuts_state.h"

namespace voxlet::program {

namespace fs = std::filesystem;

// The two members are read independently from the same list, so one launch can set both:
// {"--autostart", "--toggle"} gives `at_login` true and a `control`. The comparison is on the
// whole argument, so "--autostart=1" does not count.
LaunchOptions parse_launch_arguments(const std::vector<std::string>& arguments) {
    LaunchOptions options;
    for (const auto& argument : arguments) {
        if (argument == autostart_argument) {
            options.at_login = true;
        }
    }
    options.control = control_command(arguments);
    return options;
}

// Only a tray that cannot be built fails the setup. The tray callback keeps a reference to
// `application`, which therefore has to outlive the tray.
Status run_setup(Application& application, const LaunchOptions& options) {
    auto& app = application.app;
    auto& platform = app.platform();
    if (auto tray = platform.tray.build(
            "Voxlet", tray_items(),
            [&application](const std::string& id) { on_tray_item(application, id); });
        !tray) {
        return tray;
    }
    (void)platform.shell.set_focusable(app::overlay_window, false);
    // A refused shortcut does not end the start: its sentence is kept in the shortcuts state, and
    // another combination can still be saved later.
    if (auto applied = program::apply_current_shortcut(application); !applied) {
        shortcuts::record_unavailable(application.shortcuts, applied.error().text());
    }
    // A launch that controls the dictation keeps the focus where the user works, so the text
    // goes there.
    if (options.at_login || options.control) {
        (void)platform.shell.hide(app::main_window);
    }
    // The command is copied into the callback, so running it does not depend on `options` still
    // being alive when the restore finishes.
    if (options.control) {
        // Acted on once the sign-in is back, which a dictation needs.
        auth::start_restore_sign_in(app, application.service_client, application.account,
                                    application.usage_events,
                                    [&application, command = *options.control] {
                                        (void)run_control_command(application, command);
                                    });
    } else {
        auth::start_restore_sign_in(app, application.service_client, application.account,
                                    application.usage_events);
    }
    return {};
}

// A control command returns before the window calls, so a forwarded "--toggle" leaves the focus
// where the user works.
Status on_second_instance(Application& application, const platform::ForwardedLaunch& launch) {
    if (const auto command = control_command(launch.arguments)) {
        return run_control_command(application, *command);
    }
    auto& app = application.app;
    (void)app.shell().show(app::main_window);
    (void)app.shell().focus(app::main_window);
    return {};
}

bool on_close_requested(app::App& app, std::string_view label) {
    if (label != app::main_window) {
        return false;
    }
    (void)app.shell().hide(app::main_window);
    return true;
}

// The chain stops at the first step that fails, so nothing is shown when the window does not
// exist. The event goes last, once the window is in front; if focusing fails, the window is
// already visible but the page is not told to open its settings.
Status show_settings(app::App& app) {
    auto& shell = app.shell();
    if (!shell.has_window(app::main_window) || !shell.unminimize(app::main_window) ||
        !shell.show(app::main_window)) {
        return fail("Could not open settings.");
    }
    if (!shell.focus(app::main_window)) {
        return fail("Could not focus settings.");
    }
    if (!shell.emit(app::events::open_settings, nullptr)) {
        return fail("Could not open settings.");
    }
    return {};
}

// The first text of each pair is the id that `on_tray_item` compares, the second is the label. A
// label can change freely; an id has to change in both places.
std::vector<platform::TrayItem> tray_items() {
    return {{"show", "Open Voxlet"},
            {"cancel", "Cancel dictation"},
            {"settings", "Preferences\u2026"},
            {"quit", "Quit"}};
}

void on_tray_item(Application& application, const std::string& id) {
    auto& app = application.app;
    if (id == "show") {
        (void)app.shell().show(app::main_window);
        (void)app.shell().focus(app::main_window);
    } else if (id == "cancel") {
        dictation::stop_active_dictation(application.dictation, dictation::StopKind::Cancel);
    } else if (id == "settings") {
        (void)show_settings(app);
    } else if (id == "quit") {
        // Only asks the loop to end; the bounded wait for the session's clean-up follows in
        // `finish_exit`, after the loop.
        request_exit(application);
    }
}

} // namespace voxlet::program
