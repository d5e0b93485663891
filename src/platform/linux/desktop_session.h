#pragma once

#include "domain/desktop_paths.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace voxlet::platform {

// What the desktop session offers: the displays in the environment and, on Wayland, the
// compositor's globals and the portals that answer.
struct SessionOffers {
    bool x11_display = false;      // DISPLAY is set
    bool wayland_session = false;  // WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland"
    bool gnome = false;            // XDG_CURRENT_DESKTOP names GNOME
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

// A portal backend as its portal file describes it.
struct PortalBackend {
    std::vector<std::string> interfaces; // org.freedesktop.impl.portal.GlobalShortcuts, ...
    std::vector<std::string> use_in;     // the desktops it is made for ("gnome", "KDE")
};

// What decides which backend the portal frontend hands an interface to.
struct PortalBackends {
    std::vector<std::string> desktops; // XDG_CURRENT_DESKTOP, in its order
    std::vector<PortalBackend> installed;
    // A portals.conf for this desktop (or for all) names the backends: the frontend follows it
    // and takes no other desktop's backend.
    bool configured = false;
};

// A portal file's [portal] group; a file without one describes no backend.
PortalBackend parse_portal_file(std::string_view text);

// Whether the frontend's `interface` ("GlobalShortcuts") comes from a backend made for the
// running desktop. A frontend without a configuration falls back to any backend that has the
// interface, so under sway a KDE program's backend may answer for a desktop that never fires its
// shortcuts nor takes its keys. Where no installed backend has the interface at all (a sandbox
// that shows no portal files, a frontend of its own), nothing tells otherwise, so it is believed.
bool portal_of_this_desktop(const PortalBackends& backends, std::string_view interface);

// The portal files and configurations the session's frontend reads, from the folders it reads
// them from: XDG_DESKTOP_PORTAL_DIR (else /usr/share/xdg-desktop-portal/portals), and the
// portals.conf folders.
PortalBackends portal_backends_from_environment();

} // namespace voxlet::platform
