#include "app/app_config.h"
#include "app/runtime.h"
#include "dictation/commands.h"
#include "platform/linux/audio_pulse.h"
#include "platform/linux/autostart_xdg.h"
#include "platform/linux/connection_owners_procfs.h"
#include "platform/linux/credentials_libsecret.h"
#include "platform/linux/desktop_facilities.h"
#include "platform/linux/global_shortcuts_x11.h"
#include "platform/linux/notifier_gio.h"
#include "platform/linux/opener_gio.h"
#include "platform/linux/paths_xdg.h"
#include "platform/linux/shell_gtk.h"
#include "platform/linux/single_instance_socket.h"
#include "platform/linux/tray_appindicator.h"
#include "platform/linux/web_context_gtk.h"
#include "program/command_line_control.h"
#include "program/lifecycle.h"
#include "program/make_app.h"
#include "program/run_application.h"

#include <iostream>

namespace {

int could_not_start(const voxlet::Sentence& why) {
    std::cerr << "Voxlet could not start: " << why.text() << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    using namespace voxlet;
    const auto engine_variables = platform::prepare_web_engine_environment();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto timings = app::Timings::from_environment();
    const auto addresses = app::service_addresses_from_environment();
    if (!addresses) {
        return could_not_start(addresses.error());
    }

    // One instance per login session: a later launch hands its command line over and ends.
    platform::SocketSingleInstance instance(platform::SocketSingleInstance::default_folder(),
                                            std::string(app::identifier),
                                            timings.single_instance_ack);
    program::Application* running = nullptr;
    std::error_code no_folder;
    const auto claim =
        instance.claim({arguments, std::filesystem::current_path(no_folder)},
                       [&running](const platform::ForwardedLaunch& launch) -> Status {
                           if (running == nullptr) {
                               return fail("Voxlet is still starting. Try again in a moment.");
                           }
                           return program::on_second_instance(*running, launch);
                       });
    if (claim.role == platform::InstanceRole::Forwarded) {
        if (claim.refusal) {
            std::cerr << claim.refusal->text() << "\n";
        }
        // A control command that never reached the running instance did nothing.
        if (!claim.answered && program::control_command(arguments)) {
            std::cerr << "Voxlet is running but did not answer.\n";
            return 1;
        }
        return 0;
    }
    // Asked to end a program that is not running: there is nothing to end.
    if (program::control_command(arguments) == program::ControlCommand::Quit) {
        return 0;
    }

    // Before the runtime and the application, so it outlives the cue player and capture threads.
    auto audio = platform::PulseAudioSystem::create();
    if (!audio) {
        return could_not_start(audio.error());
    }

    const bool automation = platform::automation_requested();
    auto shell = platform::GtkShell::create(platform::page_source_from_environment(), automation);
    if (!shell) {
        return could_not_start(shell.error());
    }
    // The pages start loading now: the engine's web process takes far longer to start than the
    // rest of the program, and their first calls wait for the command handler, which
    // run_application sets once the setup step has run.
    if (auto windows = (*shell)->create_windows(app::windows); !windows) {
        return could_not_start(windows.error());
    }
    auto autostart = platform::XdgAutostart::create();
    if (!autostart) {
        return could_not_start(autostart.error());
    }
    auto tray = platform::AppIndicatorTray::create(
        std::string(app::identifier), platform::AppIndicatorTray::default_icon_folder());
    if (!tray) {
        return could_not_start(tray.error());
    }
    platform::XdgPaths paths;
    platform::GioOpener opener(engine_variables);
    platform::SecretServiceCredentialStore credentials;
    // The sign-in listener serves only programs of this user.
    platform::ProcNetConnectionOwners connection_owners;
    // Typing and the global shortcut use connections of their own to the display server, so they
    // can work off the user-interface thread. The shortcut stands aside while the keyboard types,
    // so typed text never triggers it. Typing and the clipboard take the ways the session offers.
    platform::X11GlobalShortcuts shortcuts;
    auto desktop = platform::desktop_facilities(&shortcuts);
    // Failures while the main window is hidden are told through the desktop's notifications.
    platform::GioNotifier notifier;

    app::Runtime runtime;
    auto made = program::make_app(
        platform::Platform{**shell, **tray, paths, *autostart, opener, *desktop.shortcuts,
                           credentials, *desktop.clipboard, *desktop.keyboard, **audio, notifier,
                           desktop.paths, "linux"},
        runtime.executor(), runtime.blocking_executor(), timings, *addresses);
    if (!made) {
        return could_not_start(made.error());
    }
    program::Application& composed = **made;
    std::vector<app::Command> extra_commands;
    if (automation) {
        extra_commands = dictation::automation_commands(composed.settings, composed.dictation);
    }
    const auto status = program::run_application(
        **shell, composed, runtime, program::parse_launch_arguments(arguments),
        std::move(extra_commands), connection_owners, running);
    if (!status) {
        return could_not_start(status.error());
    }
    return *status;
}
