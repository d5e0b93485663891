// Linked with a copy of the build description compiled as a release build sees it, so the core
// below behaves as in a program built without VOXLET_DEVELOPMENT.
#include "app/app_config.h"
#include "app/timings.h"
#include "dictation/commands.h"
#include "support/scoped_variable.h"

#include <gtest/gtest.h>

namespace voxlet::app {
namespace {

TEST(ReleaseSwitches, AReleaseBuildIgnoresTheTestSwitches) {
    ASSERT_FALSE(development_build());
    voxlet::testing::set_variable("VOXLET_TEST_TIMINGS", "short");
    voxlet::testing::set_variable("VOXLET_AUTOMATION", "1");
    EXPECT_EQ(Timings::from_environment().result_deadline, Timings{}.result_deadline);
    EXPECT_EQ(Timings::from_environment().sign_in_limit, Timings{}.sign_in_limit);
    settings::SettingsState settings;
    dictation::DictationState state;
    EXPECT_TRUE(dictation::automation_commands(settings, state).empty());
}

TEST(ReleaseSwitches, AReleaseBuildStillRefusesAnAddressThatIsNotHttps) {
    voxlet::testing::set_variable("VOXLET_API_BASE_URL", "http://127.0.0.1:8080");
    EXPECT_FALSE(service_addresses_from_environment().has_value());
}

} // namespace
} // namespace voxlet::app
