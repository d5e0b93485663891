#pragma once

// Helpers for tests inside a headless GNOME session (scripts/peers/with-gnome): a native Wayland
// window to type into, and the person who answers the desktop's consent dialog.

#include "support/desktop_session.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace voxlet::testing {

// The person at the desktop answers the next remote-desktop consent dialog: "allow" or "refuse".
// The future holds gnome-user's exit status, 0 once it answered.
inline std::future<int> answer_consent(const std::string& choice) {
    return std::async(std::launch::async, [choice] {
        return std::system((std::string(VOXLET_GNOME_USER) + " answer " + choice + " 60").c_str());
    });
}

// What the screen shows now, as a PNG in the suite's artifacts folder, for a person to look at.
inline void screenshot(const std::string& name) {
    EXPECT_EQ(std::system((std::string(VOXLET_GNOME_USER) + " screenshot " + VOXLET_ARTIFACTS +
                           "/" + name + ".png")
                              .c_str()),
              0)
        << name;
}

// A native Wayland GTK window with one text view that reports its text and its focus.
class TextTarget : public ReportingWindow {
public:
    TextTarget() : ReportingWindow(VOXLET_WAYLAND_TEXT_TARGET, {}) {}
    bool focused() {
        while (const auto line = next_line(std::chrono::seconds(15))) {
            if (*line == "focused") {
                return true;
            }
        }
        return false;
    }
};

} // namespace voxlet::testing
