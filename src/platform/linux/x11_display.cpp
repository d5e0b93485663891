/*
 * Opens X connections whose protocol errors are recorded per connection instead of reaching the
 * process-wide handler that was there before. Opening registers the connection, the handler stores
 * its first error, and taking that error clears it; closing removes the entry.
 */
#include "platform/linux/x11_display.h"

#include <X11/Xlib.h>

#include <map>
#include <mutex>
#include <utility>

namespace voxlet::platform {

namespace {

// Xlib has one error handler for the whole process, and GDK has installed its own. Ours answers
// for our connections and hands every other error on to GDK's.
struct ErrorCatcher {
    std::mutex mutex;
    std::map<Display*, int> first_error; // the connections we own
    XErrorHandler previous = nullptr;
};

ErrorCatcher& catcher() {
    static ErrorCatcher instance;
    return instance;
}

int on_x_error(Display* display, XErrorEvent* error) {
    auto& c = catcher();
    XErrorHandler previous = nullptr;
    {
        const std::lock_guard lock(c.mutex);
        if (auto found = c.first_error.find(display); found != c.first_error.end()) {
            // Zero means no error yet. Later errors are dropped until the first is taken: codes 3
            // then 8 leave 3.
            if (found->second == 0) {
                found->second = error->error_code;
            }
            return 0;
        }
        // Copied under the lock but called after its release, so the other handler never runs with
        // our mutex held.
        previous = c.previous;
    }
    return previous != nullptr ? previous(display, error) : 0;
}

} // namespace

void close_x11_display(_XDisplay* display) {
    {
        auto& c = catcher();
        const std::lock_guard lock(c.mutex);
        c.first_error.erase(display);
    }
    XCloseDisplay(display);
}

X11Display open_x11_display() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        auto& c = catcher();
        // An error arriving on another thread during installation waits here until the previous
        // handler is stored.
        const std::lock_guard lock(c.mutex);
        c.previous = XSetErrorHandler(&on_x_error);
    });
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return {};
    }
    auto& c = catcher();
    const std::lock_guard lock(c.mutex);
    c.first_error[display] = 0;
    return X11Display(display);
}

int take_x11_error(_XDisplay* display) {
    auto& c = catcher();
    const std::lock_guard lock(c.mutex);
    const auto found = c.first_error.find(display);
    if (found == c.first_error.end()) {
        return 0;
    }
    return std::exchange(found->second, 0);
}

} // namespace voxlet::platform
