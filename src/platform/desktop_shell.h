#pragma once

#include "platform/shell.h"

#include <functional>
#include <string>
#include <string_view>

namespace voxlet::platform {

using CommandReply = std::function<void(Result<nlohmann::json>)>;
using CommandHandler =
    std::function<void(const std::string& name, const nlohmann::json& args, CommandReply reply)>;

// The shell a desktop program runs in: its windows show the program's pages, whose command calls
// it hands on, and its event loop runs on the user-interface thread. Each system has one (GTK and
// WebKitGTK, Win32 and WebView2); the composition drives it the same way on both.
class DesktopShell : public Shell {
public:
    // Receives every command call from the program's own pages, on the user-interface thread;
    // `reply` may be called from any thread. The pages load while the program starts: calls that
    // came before the handler wait, and go to it when it is set.
    virtual void set_command_handler(CommandHandler handler) = 0;
    // Decides a window's close request: true keeps the window (the handler deals with it).
    virtual void set_close_handler(std::function<bool(std::string_view label)> handler) = 0;
    // Runs the event loop until request_exit; returns the status it was given.
    virtual int run() = 0;
};

} // namespace voxlet::platform
