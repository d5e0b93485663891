#pragma once

#include "domain/desktop_paths.h"

namespace voxlet::platform {

// What the desktop session offers: the displays in the environment and, on Wayland, the
// compositor's globals and the portals that answer.
struct SessionOffers {
    bool x11_display = false;      // DISPLAY is set
    bool wayland_session = false;  // WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland"
    bool virtual_keyboard = false; // zwp_virtual_keyboard_manager_v1
    bool data_control = false;     // zwlr_data_control_manager_v1
    bool foreign_toplevel = false; // zwlr_foreign_toplevel_manager_v1
    bool global_shortcuts_portal = false;
    bool remote_desktop_portal = false;

    bool operator==(const SessionOffers&) const = default;
};

// The paths the program uses in a session with these offers. On Wayland, X11 typing reaches only
// XWayland windows, so it is never chosen there.
domain::DesktopPaths choose_desktop_paths(const SessionOffers& offers);

// The environment's part of the offers (no connection is made).
SessionOffers session_offers_from_environment();

} // namespace voxlet::platform
