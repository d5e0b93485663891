#include "platform/linux/credentials_libsecret.h"

#include <gtest/gtest.h>

namespace voxlet::platform {
namespace {

// The Secret Service keeps one sign-in per service origin: a read for one origin never returns
// another's refresh token, and removing one leaves the others.
TEST(CredentialOrigin, EachServiceOriginHasItsOwnItem) {
    SecretServiceCredentialStore store;
    const std::string first = "https://first.example.test";
    const std::string second = "https://second.example.test:8443";
    ASSERT_TRUE(store.remove(first));
    ASSERT_TRUE(store.remove(second));

    ASSERT_TRUE(store.write(first, R"({"client_id":"a","refresh_token":"first-token"})"));
    EXPECT_EQ(store.read(second).value(), std::nullopt);

    ASSERT_TRUE(store.write(second, R"({"client_id":"b","refresh_token":"second-token"})"));
    EXPECT_EQ(store.read(first).value(),
              std::optional<std::string>(R"({"client_id":"a","refresh_token":"first-token"})"));
    EXPECT_EQ(store.read(second).value(),
              std::optional<std::string>(R"({"client_id":"b","refresh_token":"second-token"})"));

    ASSERT_TRUE(store.remove(first));
    EXPECT_EQ(store.read(first).value(), std::nullopt);
    EXPECT_TRUE(store.read(second).value().has_value());
    ASSERT_TRUE(store.remove(second));
}

} // namespace
} // namespace voxlet::platform
