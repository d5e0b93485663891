// The Windows program: a GUI-subsystem process without a console, taking "--autostart" and the
// command-line control arguments, which a later launch hands to the running instance.
#include "app/app_config.h"
#include "app/timings.h"
#include "platform/windows/shell_webview2.h"
#include "platform/windows/single_instance_window.h"
#include "platform/windows/wide_text.h"
#include "program/command_line_control.h"

#include <cstdio>
#include <filesystem>
#include <shellapi.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// The command line as UTF-8 arguments, the program's own name left out.
std::vector<std::string> launch_arguments() {
    int count = 0;
    wchar_t** raw = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int index = 1; raw != nullptr && index < count; ++index) {
        arguments.push_back(voxlet::platform::to_utf8(raw[index]).value_or(""));
    }
    LocalFree(raw);
    return arguments;
}

// A GUI program has no console to write to: what the user must know is shown in a dialog.
int tell_user(const std::string& sentence) {
    const auto text = voxlet::platform::to_wide(sentence).value_or(L"Voxlet could not start.");
    MessageBoxW(nullptr, text.c_str(), L"Error", MB_OK | MB_ICONERROR);
    return 1;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace voxlet;
    const auto arguments = launch_arguments();
    const auto timings = app::Timings::from_environment();

    // One instance per logon session: a later launch hands its command line over and ends.
    platform::WindowSingleInstance instance(std::string(app::identifier),
                                            timings.single_instance_ack);
    std::error_code no_folder;
    const auto claim =
        instance.claim({arguments, std::filesystem::current_path(no_folder)},
                       [](const platform::ForwardedLaunch&) -> Status {
                           return fail("Voxlet is still starting. Try again in a moment.");
                       });
    if (claim.role == platform::InstanceRole::Forwarded) {
        if (claim.refusal) {
            return tell_user(claim.refusal->text());
        }
        // A control command that never reached the running instance did nothing.
        if (!claim.answered && program::control_command(arguments)) {
            return tell_user("Voxlet is running but did not answer.");
        }
        return 0;
    }

    // Without a WebView2 runtime the shell has said so in its dialog, and the program ends.
    auto shell = platform::WebView2Shell::create();
    if (!shell) {
        std::fputs(("Voxlet could not start: " + shell.error().text() + "\n").c_str(), stderr);
        return 1;
    }
    // The windows, the tray and the dictation are not put together on Windows yet; the program
    // says so rather than run without them.
    return tell_user("This build of Voxlet for Windows does not put its windows, tray and "
                     "dictation together yet, so it cannot start.");
}
