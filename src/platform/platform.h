#pragma once

#include "domain/desktop_paths.h"
#include "platform/audio.h"
#include "platform/autostart.h"
#include "platform/clipboard.h"
#include "platform/credentials.h"
#include "platform/global_shortcuts.h"
#include "platform/keyboard.h"
#include "platform/notifier.h"
#include "platform/opener.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/tray.h"

#include <string_view>

namespace voxlet::platform {

// The operating-system facilities the core uses, and the ways of typing, the clipboard and the
// shortcut the desktop session offers among them (chosen at start-up; an X11 session's unless told
// otherwise). Each reference outlives the application.
struct Platform {
    Shell& shell;
    Tray& tray;
    Paths& paths;
    Autostart& autostart;
    Opener& opener;
    GlobalShortcuts& shortcuts;
    CredentialStore& credentials;
    Clipboard& clipboard;
    Keyboard& keyboard;
    AudioSystem& audio;
    Notifier& notifier;
    domain::DesktopPaths desktop_paths;
    // The operating system as the service and the page are told it: "linux" or "windows". Each
    // system's composition names its own.
    std::string_view os;
};

} // namespace voxlet::platform
