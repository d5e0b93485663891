#pragma once

#include "base/result.h"
#include "platform/single_instance.h"
#include "platform/tray.h"
#include "program/application.h"
#include "program/command_line_control.h"

#include <string>
#include <vector>

namespace voxlet::program {

inline constexpr std::string_view autostart_argument = "--autostart";

struct LaunchOptions {
    bool at_login = false;                 // launched with "--autostart"
    std::optional<ControlCommand> control; // launched with "--toggle", "--start", ...
};

// Reads the launch arguments: any argument equal to "--autostart" marks a launch at login, the
// first control argument ("--toggle", "--start", "--stop", "--cancel") is acted on; all others
// are ignored.
LaunchOptions parse_launch_arguments(const std::vector<std::string>& arguments);

// The setup step, on the user-interface thread once make_app has loaded the settings: tray,
// overlay focus, shortcut, the hidden start at login and the sign-in restore.
// A failure ends the process with its sentence.
Status run_setup(Application& application, const LaunchOptions& options);

// A second launch forwarded to this instance: a control argument is acted on (its refusal goes
// back to that launch); otherwise the main window is shown and focused.
Status on_second_instance(Application& application, const platform::ForwardedLaunch& launch);

// The window-event handler for a close request: the main window is hidden instead of closed, so
// the program lives on in the tray; other windows close. True when the close was refused.
bool on_close_requested(app::App& app, std::string_view label);

// Brings the main window forward (restored, shown, focused) and sends `open-settings`.
Status show_settings(app::App& app);

// The tray menu's items, in order.
std::vector<platform::TrayItem> tray_items();
void on_tray_item(Application& application, const std::string& id);

} // namespace voxlet::program
