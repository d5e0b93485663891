#pragma once

#include <cstdio>
#include <cstdlib>

namespace voxlet::testing {

// True when there is an X server to test against; otherwise says how to run the tests and answers
// false, for the test main to end with a failure.
inline bool has_x_display() {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr,
                     "These tests need an X server: run them under scripts/peers/with-xvfb.\n");
        return false;
    }
    return true;
}

} // namespace voxlet::testing
