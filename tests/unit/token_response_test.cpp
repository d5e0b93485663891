/*
 * Checks how a token reply from the sign-in service becomes a session: both tokens must be present
 * as strings, and the expiry is the current time plus the stated lifetime less a minute. The
 * replies are built in memory and the time is passed in where the expiry matters, so results are
 * exact and no waiting is needed. Odd lifetimes still give a session, while a missing or malformed
 * token gives an error.
 */
#include "auth/token_response.h"

#include <gtest/gtest.h>

namespace voxlet::auth {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

nlohmann::json reply_with(nlohmann::json expires_in) {
    nlohmann::json reply{{"access_token", "at"}, {"refresh_token", "rt"}, {"token_type", "Bearer"}};
    // A discarded value stands for a reply with no expires_in at all, because null is a case of
    // its own.
    if (!expires_in.is_discarded()) {
        reply["expires_in"] = std::move(expires_in);
    }
    return reply;
}

TEST(ParseTokenResponse, LifetimeEndsSixtySecondsEarly) {
    const auto now = Clock::now();
    struct Case {
        const char* name;
        nlohmann::json expires_in;
        Clock::duration lifetime;
    };
    // 3600 seconds less the 60 second margin gives 3540. A lifetime of 30 stops at zero instead of
    // going negative. Negative, null and missing values count as an hour, so they also give 3540.
    const std::vector<Case> cases{
        {"an hour", 3600, 3540s},
        {"shorter than the margin", 30, 0s},
        {"exactly the margin", 60, 0s},
        {"zero", 0, 0s},
        {"as text", "3600", 3540s},
        {"fractional", 3600.0, 3540s},
        {"negative", -5, 3540s},
        {"null", nullptr, 3540s},
        {"missing", nlohmann::json(nlohmann::json::value_t::discarded), 3540s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = parse_token_response(reply_with(c.expires_in), "client", now);
        ASSERT_TRUE(session.has_value());
        EXPECT_EQ(session->expires_at - now, c.lifetime);
        EXPECT_EQ(session->client_id, "client");
        EXPECT_EQ(session->access_token, "at");
        EXPECT_EQ(session->refresh_token, "rt");
    }
}

TEST(ParseTokenResponse, LifetimeTooLongForTheClockIsLongLived) {
    const auto now = Clock::now();
    // Turning this many seconds into clock ticks would overflow, so the expiry is pinned to the
    // largest time point; a wrapped value could land in the past and make a fresh token look
    // expired.
    for (const auto& huge : {nlohmann::json(std::numeric_limits<std::uint64_t>::max()),
                             nlohmann::json(std::numeric_limits<std::int64_t>::max())}) {
        const auto session = parse_token_response(reply_with(huge), "client", now);
        ASSERT_TRUE(session.has_value());
        EXPECT_EQ(session->expires_at, Clock::time_point::max());
        EXPECT_TRUE(session->has_valid_access_token(now + 24h * 365 * 100));
    }
}

TEST(ParseTokenResponse, RefusesRepliesWithoutBothTokens) {
    // Covers a token that is absent, null or a number, and replies that are not objects; all must
    // end in the same error, not an exception.
    const std::vector<nlohmann::json> replies{
        {{"access_token", "at"}},
        {{"refresh_token", "rt"}},
        {{"access_token", "at"}, {"refresh_token", nullptr}},
        {{"access_token", 5}, {"refresh_token", "rt"}},
        nlohmann::json::array(),
        "text",
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.dump());
        const auto session = parse_token_response(reply, "client");
        ASSERT_FALSE(session.has_value());
        EXPECT_EQ(session.error().text(), "Sign-in returned an invalid credential.");
    }
}

} // namespace
} // namespace voxlet::auth
