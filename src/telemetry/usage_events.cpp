/*
 * Sends usage events as background requests whose outcome nobody waits for. An event needs a token
 * first and then a slot in the shared in-flight counter; its body is built before the coroutine
 * starts, and the completion handler gives the slot back.
 */
#include "telemetry/usage_events.h"

#include "api/service_client.h"
#include "api/service_json.h"
#include "app/app.h"
#include "base/uuid.h"

#include <boost/asio/co_spawn.hpp>

#include <array>

namespace voxlet::telemetry {

namespace {

// A property under another name is dropped silently, so a new one has to be listed here to be
// sent.
constexpr std::array<std::string_view, 5> allowed_properties{"permission", "status", "code",
                                                             "request_id", "duration_ms"};

// The token and body are taken by value because the coroutine can outlast the caller's variables;
// app and client are references and must live until it ends.
boost::asio::awaitable<void> deliver(app::App& app, api::ServiceClient& client, std::string token,
                                     nlohmann::json body) {
    api::ServiceRequest event{.method = boost::beast::http::verb::post,
                              .url = api::api_url(app.addresses(), "/desktop/events"),
                              .bearer_token = std::move(token),
                              .body = std::move(body)};
    auto response =
        co_await client.send(std::move(event), "Could not reach Voxlet. Check your connection.");
    if (response) {
        // Read only so the connection can serve the next request; what it says does not matter.
        (void)co_await api::read_service_json(*response);
    }
}

} // namespace

nlohmann::json usage_event_body(std::string_view os, std::string_view name,
                                const nlohmann::json& properties) {
    nlohmann::json body{
        {"event_id", make_uuid_v4()},
        {"event", name},
        {"client", app::client_description(os)},
    };
    if (properties.is_object()) {
        for (const auto member : allowed_properties) {
            if (const auto found = properties.find(member); found != properties.end()) {
                body[std::string(member)] = *found;
            }
        }
    }
    return body;
}

void send_usage_event(app::App& app, UsageEvents& events, std::string_view name,
                      const nlohmann::json& properties) {
    // Checked before a slot is taken, so this early return has nothing to give back.
    auto token = events.valid_token_now();
    if (!token) {
        return;
    }
    // fetch_add returns the count before this event: with four on their way the fifth sees 4,
    // undoes its increment and is dropped. Adding before comparing keeps two threads from both
    // taking the last slot.
    if (events.in_flight.fetch_add(1) >= max_events_in_flight) {
        events.in_flight.fetch_sub(1);
        return;
    }
    // The handler also runs when the coroutine ends by an exception, which it ignores, so the slot
    // is returned either way.
    boost::asio::co_spawn(app.executor(),
                          deliver(app, events.client, std::move(*token),
                                  usage_event_body(app.os(), name, properties)),
                          [&events](const std::exception_ptr&) { events.in_flight.fetch_sub(1); });
}

} // namespace voxlet::telemetry
