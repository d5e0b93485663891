#include "platform/linux/main_loop.h"

#include <glib.h>

namespace voxlet::platform {

bool post_to_main_loop(std::function<void()> task) {
    auto* owned = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return true;
}

} // namespace voxlet::platform
