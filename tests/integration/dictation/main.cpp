/*
 * Runs the dictation tests against one local service, created before the first test and deleted
 * after the last; service() dereferences its pointer, so it may be called only in between.
 */
#include "dictation_fixture.h"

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

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new voxlet::testing::ServiceEnvironment());
    return RUN_ALL_TESTS();
}
