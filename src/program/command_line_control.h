#pragma once

#include "base/result.h"
#include "program/application.h"

#include <optional>
#include <string>
#include <vector>

namespace voxlet::program {

// Dictation control from the command line ("voxlet --toggle" and friends), for desktops where the
// program cannot register a global shortcut: the user binds the desktop's own shortcut to it.
enum class ControlCommand {
    Toggle, // "--toggle": like the shortcut in toggle mode
    Start,  // "--start": like the record button
    Stop,   // "--stop": ends the recording and delivers the result
    Cancel, // "--cancel": ends the dictation without a result
    Quit,   // "--quit": ends the program as the tray's Quit does (the uninstaller asks for it)
};

// The first control argument among `arguments`, if any.
std::optional<ControlCommand> control_command(const std::vector<std::string>& arguments);

// Acts on the command; a refused start answers its sentence.
Status run_control_command(Application& application, ControlCommand command);

} // namespace voxlet::program
