#pragma once

#include "base/c_handle.h"

// Xlib's own name for a connection; its header is kept out of ours because its macros (Status,
// Bool, None) collide with the program's names. The reserved name is Xlib's, not ours.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier)

namespace voxlet::platform {

// Forgets the connection's caught errors, then closes it.
void close_x11_display(_XDisplay* display);

// A connection of our own to the X server. Errors the server reports on it are caught (see
// take_x11_error) instead of going to the process-wide handler, which would end the program.
using X11Display = base::CHandle<_XDisplay, &close_x11_display>;

// Connects to the X server named by DISPLAY; empty when there is none.
X11Display open_x11_display();

// The code of the first error the server reported on `display` since the last call, or 0.
// Errors arrive asynchronously: XSync before asking.
int take_x11_error(_XDisplay* display);

} // namespace voxlet::platform
