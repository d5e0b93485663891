#include "local_service.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace voxlet::testing {

namespace {

LocalService* g_service = nullptr;

class ServiceEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { g_service = new LocalService("digest"); }
    void TearDown() override {
        delete g_service;
        g_service = nullptr;
    }
};

} // namespace

LocalService& service() {
    return *g_service;
}

} // namespace voxlet::testing

// The shortcut tests press keys on the X server of scripts/peers/with-xvfb and dictate against
// the local service.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr,
                     "These tests need an X server: run them under scripts/peers/with-xvfb.\n");
        return 1;
    }
    ::testing::AddGlobalTestEnvironment(new voxlet::testing::ServiceEnvironment());
    return RUN_ALL_TESTS();
}
