#include "shared_local_service.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The digest transcriber: each result tells how much audio the service got.
    voxlet::testing::share_local_service("digest");
    return RUN_ALL_TESTS();
}
