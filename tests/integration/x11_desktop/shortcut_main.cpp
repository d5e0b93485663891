#include "display_check.h"
#include "shared_local_service.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// The shortcut tests press keys on the X server of scripts/peers/with-xvfb and dictate against
// the local service.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!voxlet::testing::has_x_display()) {
        return 1;
    }
    voxlet::testing::share_local_service("digest");
    return RUN_ALL_TESTS();
}
