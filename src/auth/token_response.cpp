/*
 * Checks a token reply and turns it into a session with a fixed expiry instant. The stated
 * lifetime is read and shortened first, then added to the clock with a guard against overflow. Bad
 * tokens refuse the whole reply, whereas an unusable lifetime merely falls back to the default.
 */
#include "auth/token_response.h"

#include <cstdint>

namespace voxlet::auth {

namespace {

using Clock = std::chrono::steady_clock;

// The instant `seconds` after `now`, or the clock's last instant when that does not fit.
Clock::time_point later_by(Clock::time_point now, std::uint64_t seconds) {
    // The cast rounds down to whole seconds, so any count below room can be added without passing
    // the clock's end.
    const auto room =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - now);
    // The comparison is unsigned and comes before the signed cast; a count such as 2^64 - 1 would
    // otherwise turn negative and give an instant in the past.
    if (seconds >= static_cast<std::uint64_t>(room.count())) {
        return Clock::time_point::max();
    }
    return now + std::chrono::seconds(static_cast<std::int64_t>(seconds));
}

// A stated 3600 gives 3540 and a stated 45 gives 0, a token that expires at once. A missing,
// negative, fractional or non-numeric value gives the default, from which no further 60 seconds
// are taken.
std::uint64_t lifetime_seconds(const nlohmann::json& reply) {
    const auto stated = reply.find("expires_in");
    if (stated == reply.end() || !stated->is_number_integer() ||
        (stated->is_number_integer() && !stated->is_number_unsigned() &&
         stated->get<std::int64_t>() < 0)) {
        return static_cast<std::uint64_t>(default_token_lifetime.count());
    }
    const auto n = stated->get<std::uint64_t>();
    // The test comes first because the subtraction is unsigned and would wrap to a huge lifetime
    // for values below 60.
    return n < 60 ? 0 : n - 60;
}

} // namespace

Result<AuthSession> parse_token_response(const nlohmann::json& reply, const std::string& client_id,
                                         Clock::time_point now) {
    static const Sentence invalid("Sign-in returned an invalid credential.");
    if (!reply.is_object()) {
        return invalid;
    }
    const auto refresh_token = reply.find("refresh_token");
    const auto access_token = reply.find("access_token");
    if (refresh_token == reply.end() || !refresh_token->is_string() ||
        access_token == reply.end() || !access_token->is_string()) {
        return invalid;
    }
    return AuthSession{
        .client_id = client_id,
        .refresh_token = refresh_token->get<std::string>(),
        .access_token = access_token->get<std::string>(),
        .expires_at = later_by(now, lifetime_seconds(reply)),
    };
}

} // namespace voxlet::auth
