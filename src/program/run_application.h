#pragma once

#include "app/command_dispatcher.h"
#include "base/result.h"
#include "platform/connection_owners.h"
#include "platform/desktop_shell.h"
#include "program/application.h"
#include "program/lifecycle.h"

#include <vector>

namespace voxlet::app {
class Runtime;
}

namespace voxlet::program {

// The program's life from the moment its entry has composed `application` in `shell` on the
// runtime's executors: the close rule, the setup step, then the pages' commands (the
// application's and `extra_commands`, served from here on; calls the pages made meanwhile are
// answered now) and the event loop, with `running` pointing at the application and the sign-in
// listener serving only the programs `connection_owners` finds to be this user's. When the loop
// ends: no shortcut left registered, the dictation ended, the runtime's tasks gone. Answers the
// loop's exit status, or the failure of the setup step, which ends the start.
Result<int> run_application(platform::DesktopShell& shell, Application& application,
                            app::Runtime& runtime, const LaunchOptions& options,
                            std::vector<app::Command> extra_commands,
                            platform::ConnectionOwners& connection_owners, Application*& running);

} // namespace voxlet::program
