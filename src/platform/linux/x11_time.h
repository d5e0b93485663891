#pragma once

#include <gdk/gdk.h>

namespace voxlet::platform {

// The X server's current time for a window (GDK_CURRENT_TIME off X11), so the window manager
// treats a raise the program was asked for (a second launch, the tray) as the user's own. Kept
// apart because Xlib's macros (Status, None, Bool) collide with the program's names.
guint32 x11_server_time(GdkWindow* window);

} // namespace voxlet::platform
