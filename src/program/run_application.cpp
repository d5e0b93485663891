#include "program/run_application.h"

#include "app/runtime.h"
#include "auth/login_listener.h"
#include "program/commands.h"
#include "program/exit.h"

#include <algorithm>
#include <iterator>

namespace voxlet::program {

Result<int> run_application(platform::DesktopShell& shell, Application& application,
                            app::Runtime& runtime, const LaunchOptions& options,
                            std::vector<app::Command> extra_commands,
                            platform::ConnectionOwners& connection_owners, Application*& running) {
    auto& app = application.app;
    auto commands = application_commands(application);
    std::ranges::move(extra_commands, std::back_inserter(commands));
    app::CommandDispatcher dispatcher(app, std::move(commands));
    shell.set_close_handler(
        [&app](std::string_view label) { return on_close_requested(app, label); });

    if (auto setup = run_setup(application, options); !setup) {
        return setup.error();
    }
    running = &application;
    auth::set_connection_owners(&connection_owners);
    // Only now: a command never runs before the setup step has, and the shell holds the pages'
    // earlier calls until here.
    shell.set_command_handler(
        [&dispatcher](const std::string& name, const nlohmann::json& args, app::Reply reply) {
            dispatcher.dispatch(name, args, std::move(reply));
        });
    const int status = shell.run();
    running = nullptr;
    // No shortcut may reach the application while it goes away.
    (void)app.platform().shortcuts.unregister_all();
    finish_exit(application);
    runtime.shutdown();
    auth::set_connection_owners(nullptr);
    return status;
}

} // namespace voxlet::program
