#include "platform/linux/main_loop.h"

#include <glib.h>

#include <memory>

namespace voxlet::platform {

namespace {

using Task = std::function<void()>;

} // namespace

bool post_to_main_loop(std::function<void()> task) {
    // The main loop owns the task until it has run or the loop is gone; its destroy function
    // takes the ownership back.
    auto owned = std::make_unique<Task>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<Task*>(data))();
            return G_SOURCE_REMOVE;
        },
        owned.release(),
        [](gpointer data) { const std::unique_ptr<Task> ran(static_cast<Task*>(data)); });
    return true;
}

} // namespace voxlet::platform
