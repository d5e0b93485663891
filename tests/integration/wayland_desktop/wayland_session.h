#pragma once

// Helpers for tests inside a headless sway session (scripts/peers/with-sway): a native Wayland
// window to type into, swaymsg, and another Wayland client's view of the clipboard.

#include "support/desktop_session.h"

namespace voxlet::testing {

// Sets the layout of every keyboard of the session; swaymsg answers once sway has applied it.
inline void keyboard_layout(const std::string& layout) {
    ASSERT_EQ(std::system(("swaymsg -q input '*' xkb_layout " + layout).c_str()), 0) << layout;
}

// The clipboard as another Wayland client reads it.
inline std::string clipboard_as_wayland_clients_see_it() {
    return shell("timeout 5 wl-paste --no-newline");
}

// A native Wayland GTK window with one text view (voxlet_wayland_text_target) that reports its
// whole text through a file and each keyboard focus it gets on its standard output.
class WaylandTextTarget : public ReportingWindow {
public:
    explicit WaylandTextTarget(const std::filesystem::path& binary) : ReportingWindow(binary, {}) {}

    // Waits for the window's next report that it has the keyboard focus.
    bool focused(std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (const auto line = next_line(std::chrono::duration_cast<std::chrono::milliseconds>(
                   deadline - std::chrono::steady_clock::now()))) {
            if (*line == "focused") {
                return true;
            }
        }
        return false;
    }
};

} // namespace voxlet::testing
