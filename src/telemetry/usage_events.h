#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace voxlet::app {
class App;
}

namespace voxlet::telemetry {

// At most this many event requests are on their way at once; more events are dropped.
inline constexpr std::uint64_t max_events_in_flight = 4;

// Reports a usage event to the service, best effort: returns at once, never fails, and drops the
// event when there is no valid access token (it never refreshes one), when a token refresh holds
// the session, or when too many events are already on their way.
void send_usage_event(app::App& app, std::string_view name, const nlohmann::json& properties);

// The request body: a new `event_id`, the `event` name, the `client` (os, arch, version) and,
// from `properties`, only `permission`, `status`, `code`, `request_id` and `duration_ms`.
nlohmann::json usage_event_body(std::string_view name, const nlohmann::json& properties);

} // namespace voxlet::telemetry
