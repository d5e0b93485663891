#include "app/app.h"
#include "app/command_dispatcher.h"
#include "app/lifecycle.h"
#include "app/runtime.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/autostart_xdg.h"
#include "platform/linux/paths_xdg.h"

#include <csignal>
#include <cstdio>
#include <iostream>

// Runs the core without windows until the desktop shell exists: real settings folder and start
// at login, in-memory stand-ins for the other facilities. Ends on SIGINT or SIGTERM.
int main(int argc, char** argv) {
    using namespace voxlet;
    const std::vector<std::string> arguments(argv + 1, argv + argc);

    auto autostart = platform::XdgAutostart::create();
    if (!autostart) {
        std::cerr << "Voxlet could not start: " << autostart.error().text() << "\n";
        return 1;
    }
    platform::XdgPaths paths;
    platform::FakePlatform stand_ins("/nonexistent");
    auto facilities = stand_ins.facilities();
    platform::Platform real{facilities.shell,
                            facilities.tray,
                            paths,
                            *autostart,
                            facilities.opener,
                            facilities.shortcuts,
                            facilities.credentials,
                            facilities.clipboard,
                            facilities.keyboard,
                            facilities.audio};

    app::Runtime runtime;
    app::App application(real, runtime.executor(), runtime.blocking_executor(),
                         app::Timings::from_environment(),
                         app::service_addresses_from_environment());
    if (auto setup = app::run_setup(application, app::parse_launch_arguments(arguments)); !setup) {
        std::cerr << "Voxlet could not start: " << setup.error().text() << "\n";
        return 1;
    }
    std::cout << "Voxlet " << app::version
              << " core is running without windows. Press Ctrl+C to end." << std::endl;

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    int received = 0;
    sigwait(&signals, &received);
    runtime.shutdown();
    return 0;
}
