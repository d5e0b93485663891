/*
 * Carries the program from its launch arguments through setup to exit, and reacts to second
 * launches, window closing and the tray menu. run_setup registers the shared state before it
 * builds the tray and applies the shortcut, since both lead to code that uses that state. A
 * control command given at the first launch waits for the sign-in to be restored, while one
 * forwarded by a second launch runs at once. Closing the main window only hides it; the tray's
 * quit item goes through request_exit.
 */
#include "app/lifecycle.h"

#include "app/app.h"
#include "app/events.h"
#include "auth/sign_in.h"
#include "dictation/snapshot.h"
#include "settings/settings_file.h"
#include "shortcuts/shortcut_handling.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace voxlet::app {

namespace fs = std::filesystem;

LaunchOptions parse_launch_arguments(const std::vector<std::string>& arguments) {
    LaunchOptions options;
    for (const auto& argument : arguments) {
        // Other arguments are passed over here without an error; control_command gets the whole
        // list and looks for its own.
        if (argument == autostart_argument) {
            options.at_login = true;
        }
    }
    options.control = control_command(arguments);
    return options;
}

namespace {

bool is_dictation_id(const std::string& id) {
    // Accepts exactly 32 hexadecimal digits in either case, so a UUID written with hyphens (36
    // characters) fails. The unsigned char matters: isxdigit is undefined for negative values,
    // which a plain char can hold.
    return id.size() == 32 &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// The id of a dictation whose result was not delivered before the last exit, if the file holds a
// well-formed one; anything else is ignored without a word.
std::optional<std::string> read_pending_dictation_id(const fs::path& folder) {
    std::ifstream file(folder / "pending-result.json", std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::stringstream text;
    text << file.rdbuf();
    // With exceptions switched off, broken or empty text parses to a discarded value, which is not
    // an object and so ends at the next test.
    const auto value = nlohmann::json::parse(text.str(), nullptr, false);
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto id = value.find("id");
    if (id == value.end() || !id->is_string() || !is_dictation_id(id->get<std::string>())) {
        return std::nullopt;
    }
    return id->get<std::string>();
}

} // namespace

// A missing settings folder or a tray that cannot be built ends setup with an error. A shortcut
// that cannot be applied does not: its reason goes into shortcut_state and setup carries on.
Status run_setup(App& app, const LaunchOptions& options) {
    auto& platform = app.platform();
    auto folder = platform.paths.settings_folder();
    if (!folder) {
        return folder.error();
    }
    app.set_settings_path(*folder / settings::settings_file_name);
    auto loaded = settings::load_settings(app.settings_path());
    // The system's registration decides this setting, whatever the settings file says; a failed
    // query counts as not registered.
    const auto registered = platform.autostart.is_registered();
    loaded.autostart = registered && *registered;

    // The settings must be complete by now, because they are moved into the state.
    app.register_state(std::make_unique<AppState>(app.executor(), std::move(loaded)));
    auto& state = app.state();
    if (auto pending = read_pending_dictation_id(*folder)) {
        state.pending_dictation_id.set(std::move(pending));
    }

    if (auto tray = platform.tray.build("Voxlet", tray_items(),
                                        [&app](const std::string& id) { on_tray_item(app, id); });
        !tray) {
        return tray;
    }
    (void)platform.shell.set_focusable(overlay_window, false);
    if (auto applied = shortcuts::apply_shortcut(app); !applied) {
        state.shortcut_state.set(
            nlohmann::json{{"available", false}, {"description", applied.error().text()}});
    }
    // A launch that controls the dictation keeps the focus where the user works, so the text
    // goes there.
    if (options.at_login || options.control) {
        (void)platform.shell.hide(main_window);
    }
    if (options.control) {
        // Acted on once the sign-in is back, which a dictation needs.
        auth::start_restore_sign_in(
            app, [&app, command = *options.control] { (void)run_control_command(app, command); });
    } else {
        auth::start_restore_sign_in(app);
    }
    return {};
}

// Works before setup has registered the state too: there is then no dictation to cancel. If the
// shell refuses the request, _Exit ends the process at once, without running destructors or exit
// handlers.
void request_exit(App& app) {
    if (app.has_state()) {
        dictation::stop_active_dictation(app, dictation::StopKind::Cancel);
    }
    if (!app.shell().request_exit(0)) {
        std::_Exit(0);
    }
}

// A forwarded control command leaves the windows alone, and its outcome is returned; a plain
// second launch brings up the main window.
Status on_second_instance(App& app, const platform::ForwardedLaunch& launch) {
    if (const auto command = control_command(launch.arguments)) {
        return run_control_command(app, *command);
    }
    (void)app.shell().show(main_window);
    (void)app.shell().focus(main_window);
    return {};
}

// Answers true after hiding the main window; for another label it does nothing and answers false.
bool on_close_requested(App& app, std::string_view label) {
    if (label != main_window) {
        return false;
    }
    (void)app.shell().hide(main_window);
    return true;
}

Status show_settings(App& app) {
    auto& shell = app.shell();
    // The chain stops at the first step that fails, so the window is not shown if it could not be
    // unminimized.
    if (!shell.has_window(main_window) || !shell.unminimize(main_window) ||
        !shell.show(main_window)) {
        return fail("Could not open settings.");
    }
    if (!shell.focus(main_window)) {
        return fail("Could not focus settings.");
    }
    // Sent last, so a failed focus leaves the window visible but sends no event.
    if (!shell.emit(events::open_settings, nullptr)) {
        return fail("Could not open settings.");
    }
    return {};
}

// The first string of each pair is the id that on_tray_item compares against, so the two must
// change together.
std::vector<platform::TrayItem> tray_items() {
    return {{"show", "Open Voxlet"},
            {"cancel", "Cancel dictation"},
            {"settings", "Preferences\u2026"},
            {"quit", "Quit"}};
}

// An id that matches no branch is ignored.
void on_tray_item(App& app, const std::string& id) {
    if (id == "show") {
        (void)app.shell().show(main_window);
        (void)app.shell().focus(main_window);
    } else if (id == "cancel") {
        dictation::stop_active_dictation(app, dictation::StopKind::Cancel);
    } else if (id == "settings") {
        (void)show_settings(app);
    } else if (id == "quit") {
        request_exit(app);
    }
}

} // namespace voxlet::app
