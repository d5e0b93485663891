#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::app {
class App;
}

namespace voxlet::telemetry {

// At most this many event requests are on their way at once; more events are dropped.
inline constexpr std::uint64_t max_events_in_flight = 4;

// The usage events' own state, made at composition. The session that holds the access token is
// the account's, a floor above, so the composition tells the events where a token comes from, and
// gives them the client they are sent with, so a feature that reports an event needs no client of
// its own.
struct UsageEvents {
    // Answers an access token valid now, without waiting and without refreshing, or none.
    using TokenNow = std::function<std::optional<std::string>()>;
    UsageEvents(TokenNow token_now, api::ServiceClient& sender)
        : valid_token_now(std::move(token_now)), client(sender) {}

    TokenNow valid_token_now;
    api::ServiceClient& client;
    std::atomic<std::uint64_t> in_flight{0};
};

// Reports a usage event to the service, best effort: returns at once, never fails, and drops the
// event when `events` has no token valid now (it never refreshes one; none while a token refresh
// holds the session), or when too many events are already on their way. `events` must outlive
// the runtime's tasks.
void send_usage_event(app::App& app, UsageEvents& events, std::string_view name,
                      const nlohmann::json& properties);

// The request body: a new `event_id`, the `event` name, the `client` (the operating system `os`,
// arch, version) and, from `properties`, only `permission`, `status`, `code`, `request_id` and
// `duration_ms`.
nlohmann::json usage_event_body(std::string_view os, std::string_view name,
                                const nlohmann::json& properties);

} // namespace voxlet::telemetry
