#pragma once

#include "domain/desktop_paths.h"
#include "platform/clipboard.h"
#include "platform/keyboard.h"
#include "platform/linux/desktop_session.h"
#include "platform/linux/wayland_connection.h"

#include <memory>

namespace voxlet::platform {

class X11GlobalShortcuts;

// Typing and the clipboard as the desktop session offers them, and the paths they take.
struct DesktopFacilities {
    domain::DesktopPaths paths;
    // Declared first so it goes last: the facilities below use it.
    std::unique_ptr<WaylandConnection> wayland;
    std::unique_ptr<Keyboard> keyboard;
    std::unique_ptr<Clipboard> clipboard;
};

// Chooses typing and the clipboard from what the session offers: on X11, XTest and the X11
// clipboard; on Wayland, the compositor's virtual keyboard and data control where it has them,
// the X11 clipboard through XWayland otherwise, and no typing at all where no way exists (the
// delivery then puts the text on the clipboard). `own_shortcuts` stands aside while X11 types.
DesktopFacilities desktop_facilities(X11GlobalShortcuts* own_shortcuts,
                                     SessionOffers offers = session_offers_from_environment());

} // namespace voxlet::platform
