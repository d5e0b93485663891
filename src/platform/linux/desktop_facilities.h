#pragma once

#include "domain/desktop_paths.h"
#include "platform/clipboard.h"
#include "platform/global_shortcuts.h"
#include "platform/keyboard.h"
#include "platform/linux/desktop_session.h"
#include "platform/linux/portal_connection.h"
#include "platform/linux/wayland_connection.h"

#include <memory>

namespace voxlet::platform {

class X11GlobalShortcuts;

// Typing, the clipboard and the shortcut as the desktop session offers them, and the paths they
// take.
struct DesktopFacilities {
    domain::DesktopPaths paths;
    // Declared first so they go last: the facilities below use them.
    std::unique_ptr<WaylandConnection> wayland;
    std::unique_ptr<PortalConnection> portal;
    std::unique_ptr<Keyboard> keyboard;
    std::unique_ptr<Clipboard> clipboard;
    // The shortcut in use: the X11 one given, or one of the Wayland session's, owned here.
    GlobalShortcuts* shortcuts = nullptr;
    std::unique_ptr<GlobalShortcuts> wayland_shortcuts;
};

// Chooses typing, the clipboard and the shortcut from what the session offers: on X11, XTest, the
// X11 clipboard and `own_shortcuts` (which stands aside while X11 types); on Wayland, the
// compositor's virtual keyboard and data control where it has them, else the RemoteDesktop
// portal's keyboard and the X11 clipboard through XWayland, and no typing at all where no way
// exists (the delivery then puts the text on the clipboard); the GlobalShortcuts portal where the
// desktop has it, else the desktop's own bindings of the command line. A portal interface served
// by another desktop's backend (`backends` tells) is not used.
DesktopFacilities
desktop_facilities(X11GlobalShortcuts* own_shortcuts,
                   SessionOffers offers = session_offers_from_environment(),
                   const PortalBackends& backends = portal_backends_from_environment());

} // namespace voxlet::platform
