/*
 * Asks the server only for X11 windows; null and other windows get GDK_CURRENT_TIME.
 */
#include "platform/linux/x11_time.h"

#include <gdk/gdkx.h>

namespace voxlet::platform {

guint32 x11_server_time(GdkWindow* window) {
    if (window != nullptr && GDK_IS_X11_WINDOW(window)) {
        return gdk_x11_get_server_time(window);
    }
    return GDK_CURRENT_TIME;
}

} // namespace voxlet::platform
