// The Windows program: a GUI-subsystem process without a console, taking "--autostart" and the
// command-line control arguments, which a later launch hands to the running instance.
#include "app/app_config.h"
#include "app/runtime.h"
#include "platform/windows/shell_webview2.h"
#include "platform/windows/single_instance_window.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_facilities.h"
#include "program/command_line_control.h"
#include "program/lifecycle.h"
#include "program/make_app.h"
#include "program/run_application.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <shellapi.h>
#include <string>
#include <string_view>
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

// A later launch has no window of its own: what its user must know is shown in a dialog.
int tell_user(const std::string& sentence) {
    const auto text = voxlet::platform::to_wide(sentence).value_or(L"Voxlet could not start.");
    MessageBoxW(nullptr, text.c_str(), L"Error", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return 1;
}

// How far this launch got, as a later launch is told: the application is not made yet, or the
// start failed and its sentence is on the screen until the user closes the dialog.
enum class Start { Starting, Failed };

// A start that fails is told in a dialog, since a program without a console has no other way to
// reach its user, and on standard error for whoever started it from one. Later launches meanwhile
// hear that this one is ending.
int could_not_start(const voxlet::Sentence& why, Start& start) {
    start = Start::Failed;
    std::fputs(("Voxlet could not start: " + why.text() + "\n").c_str(), stderr);
    return tell_user(why.text());
}

// Closes the dialog of a failed start, which this thread shows, as if its OK had been pressed.
BOOL CALLBACK close_dialog(HWND window, LPARAM /*unused*/) {
    std::array<wchar_t, 16> name{};
    if (GetClassNameW(window, name.data(), static_cast<int>(name.size())) > 0 &&
        std::wstring_view(name.data()) == L"#32770") {
        PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
}

// A later launch while this one has no application: a start that failed ends at once when asked
// to quit (an installer replacing the program asks so), and says what it is doing otherwise.
voxlet::Status answer_before_running(Start start, const voxlet::platform::ForwardedLaunch& launch) {
    using namespace voxlet;
    if (start == Start::Starting) {
        return fail("Voxlet is still starting. Try again in a moment.");
    }
    if (program::control_command(launch.arguments) == program::ControlCommand::Quit) {
        EnumThreadWindows(GetCurrentThreadId(), &close_dialog, 0);
        return {};
    }
    return fail(
        "Voxlet could not start and is closing. Start it again once its message is closed.");
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace voxlet;
    const auto arguments = launch_arguments();
    const auto timings = app::Timings::from_environment();
    const auto addresses = app::service_addresses_from_environment();
    if (!addresses) {
        Start start = Start::Failed;
        return could_not_start(addresses.error(), start);
    }

    // One instance per logon session: a later launch hands its command line over and ends.
    platform::WindowSingleInstance instance(std::string(app::identifier),
                                            timings.single_instance_ack);
    program::Application* running = nullptr;
    Start start = Start::Starting;
    std::error_code no_folder;
    const auto claim =
        instance.claim({arguments, std::filesystem::current_path(no_folder)},
                       [&running, &start](const platform::ForwardedLaunch& launch) -> Status {
                           if (running == nullptr) {
                               return answer_before_running(start, launch);
                           }
                           return program::on_second_instance(*running, launch);
                       });
    const auto control = program::control_command(arguments);
    if (claim.role == platform::InstanceRole::Forwarded) {
        // The uninstaller asks with "--quit" and nobody reads a dialog then: a copy that did not
        // take the request is the uninstaller's to end.
        if (control == program::ControlCommand::Quit && (claim.refusal || !claim.answered)) {
            return 1;
        }
        if (claim.refusal) {
            return tell_user(claim.refusal->text());
        }
        // A control command that never reached the running instance did nothing.
        if (!claim.answered && control) {
            return tell_user("Voxlet is running but did not answer.");
        }
        return 0;
    }
    // Asked to end a program that is not running: there is nothing to end.
    if (control == program::ControlCommand::Quit) {
        return 0;
    }

    // Without a WebView2 runtime the sentence says where to get one.
    auto shell = platform::WebView2Shell::create();
    if (!shell) {
        return could_not_start(shell.error(), start);
    }
    // The views start now: the runtime's browser process takes far longer to come up than the
    // rest of the program, and the pages' first calls wait for the command handler, which
    // run_application sets once the setup step has run.
    if (auto windows = (*shell)->create_windows(app::windows); !windows) {
        return could_not_start(windows.error(), start);
    }
    // Before the runtime and the application, so the audio system outlives the cue player and
    // capture threads.
    auto facilities = platform::windows_facilities(platform::program_icon());
    if (!facilities) {
        return could_not_start(facilities.error(), start);
    }

    app::Runtime runtime;
    auto made = program::make_app((*facilities)->platform(**shell), runtime.executor(),
                                  runtime.blocking_executor(), timings, *addresses);
    if (!made) {
        return could_not_start(made.error(), start);
    }
    const auto status = program::run_application(**shell, **made, runtime,
                                                 program::parse_launch_arguments(arguments), {},
                                                 (*facilities)->connection_owners, running);
    if (!status) {
        return could_not_start(status.error(), start);
    }
    return *status;
}
