/*
 * Checks what the app takes from environment variables: the addresses of its service and web site,
 * and the switches of a development build. Each test sets or clears the variables with
 * ScopedVariable before it calls the function that reads them.
 */
#include "app/app_config.h"
#include "app/timings.h"
#include "dictation/commands.h"
#include "support/scoped_variable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace voxlet::app {
namespace {

using voxlet::testing::ScopedVariable;

TEST(ServiceAddresses, OverridesMustBeHttps) {
    struct Case {
        std::string api;
        std::string site;
        std::optional<std::string> refusal;
    };
    const std::string api_refused = " is not an https address; Voxlet talks to its service over "
                                    "https only.";
    // An https prefix is not enough: an address with a user name or with no host is refused as
    // well. Loopback hosts get no exception for plain http, while a port and a bracketed IPv6 host
    // are accepted. Each refused case has one bad address, so the expected sentence shows which of
    // the two was at fault.
    const std::vector<Case> cases{
        {"https://127.0.0.1:8443/", "https://site.example.test", std::nullopt},
        {"https://[::1]:8443", "https://site.example.test", std::nullopt},
        {"http://127.0.0.1:8080", "https://site.example.test",
         "The service address http://127.0.0.1:8080" + api_refused},
        {"wss://api.example.test", "https://site.example.test",
         "The service address wss://api.example.test" + api_refused},
        {"api.example.test", "https://site.example.test",
         "The service address api.example.test" + api_refused},
        {"https://user@api.example.test", "https://site.example.test",
         "The service address https://user@api.example.test" + api_refused},
        {"https:///path", "https://site.example.test",
         "The service address https:///path" + api_refused},
        {"https://api.example.test", "http://site.example.test",
         "The web site address http://site.example.test is not an https address; Voxlet opens "
         "its web site over https only."},
    };
    for (const auto& c : cases) {
        // Both overrides are named locals, so they last through the call below and end with this
        // pass of the loop.
        const ScopedVariable api("VOXLET_API_BASE_URL", c.api);
        const ScopedVariable site("VOXLET_SITE_URL", c.site);
        const auto addresses = service_addresses_from_environment();
        if (c.refusal) {
            ASSERT_FALSE(addresses.has_value()) << c.api << " " << c.site;
            EXPECT_EQ(addresses.error().text(), *c.refusal);
        } else {
            ASSERT_TRUE(addresses.has_value()) << c.api << ": " << addresses.error().text();
            EXPECT_EQ(addresses->api_base_url.back() == '/', false);
        }
    }
}

TEST(ServiceAddresses, TheBuiltInAddressesAreHttps) {
    // No value means no override, so the built-in addresses are the ones that get checked.
    const ScopedVariable api("VOXLET_API_BASE_URL", std::nullopt);
    const ScopedVariable site("VOXLET_SITE_URL", std::nullopt);
    EXPECT_TRUE(service_addresses_from_environment().has_value());
}

// The unit tests are a development build, which honours the test switches; the same switches in a
// build without VOXLET_DEVELOPMENT are checked by voxlet_release_switches_test.
TEST(DevelopmentSwitches, ADevelopmentBuildHonoursThem) {
    ASSERT_TRUE(development_build());
    // The switch must be in place before from_environment reads it.
    const ScopedVariable shrink("VOXLET_TEST_TIMINGS", "short");
    EXPECT_EQ(Timings::from_environment().result_deadline, std::chrono::seconds(8));
    settings::SettingsState settings;
    dictation::DictationState state;
    EXPECT_FALSE(dictation::automation_commands(settings, state).empty());
}

} // namespace
} // namespace voxlet::app
