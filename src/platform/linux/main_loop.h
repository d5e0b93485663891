#pragma once

#include <functional>

namespace voxlet::platform {

// Runs `task` on the thread of GLib's default main loop (the user-interface thread), in the order
// posted. Callable from any thread.
bool post_to_main_loop(std::function<void()> task);

} // namespace voxlet::platform
