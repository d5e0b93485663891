#pragma once

#include "platform/linux/layout_keys.h"

#include <gio/gio.h>

namespace voxlet::platform {

// The keyboard layout the desktop has active now, as its own settings tell: on KDE Plasma kwin's
// list of layouts and the one in use (its keyboard service, or the keyboard settings' file where
// only one layout is set), on GNOME the input source used last. Elsewhere, or where nothing is
// set, the US layout, which is what those desktops start with.
LayoutName desktop_layout(GDBusConnection* session_bus);

} // namespace voxlet::platform
