/*
 * Sends usage events to the service as background work that the caller does not wait for.
 * send_usage_event drops an event when there is no app state, no token at hand or too many
 * deliveries running; otherwise it builds the body and spawns deliver. A shared counter in the app
 * state limits the deliveries in flight, and failures are not reported back.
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

// Acts as a filter on what leaves the computer: a property not named here is dropped. None of
// these names matches a member that usage_event_body sets itself, so properties cannot overwrite
// those.
constexpr std::array<std::string_view, 5> allowed_properties{"permission", "status", "code",
                                                             "request_id", "duration_ms"};

// A token that is valid now, without waiting and without refreshing: an event never holds up a
// refresh and never causes one.
std::optional<std::string> valid_token_now(app::AppState& state) {
    // A lock held elsewhere, for example by sign_out during its revoke request, means the event is
    // dropped.
    if (!state.session_lock.try_lock()) {
        return std::nullopt;
    }
    std::optional<std::string> token;
    if (state.session && state.session->has_valid_access_token(std::chrono::steady_clock::now())) {
        token = state.session->access_token;
    }
    state.session_lock.unlock();
    return token;
}

// Takes token and body by value because the coroutine outlives the call that spawned it; its frame
// keeps them alive.
boost::asio::awaitable<void> deliver(app::App& app, std::string token, nlohmann::json body) {
    api::ServiceRequest event{.method = boost::beast::http::verb::post,
                              .url = api::api_url(app, "/desktop/events"),
                              .bearer_token = std::move(token),
                              .body = std::move(body)};
    auto response = co_await api::service_client(app).send(
        std::move(event), "Could not reach Voxlet. Check your connection.");
    if (response) {
        // Read only so the connection can serve the next request; what it says does not matter.
        (void)co_await api::read_service_json(*response);
    }
}

} // namespace

nlohmann::json usage_event_body(std::string_view name, const nlohmann::json& properties) {
    nlohmann::json body{
        {"event_id", make_uuid_v4()},
        {"event", name},
        {"client", {{"os", app::client_os}, {"arch", app::client_arch}, {"version", app::version}}},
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

void send_usage_event(app::App& app, std::string_view name, const nlohmann::json& properties) {
    if (!app.has_state()) {
        return;
    }
    auto& state = app.state();
    // Fetched before a place is counted, so an event without a token needs no count undone.
    auto token = valid_token_now(state);
    if (!token) {
        return;
    }
    // Adds first and looks at the previous count, so simultaneous callers cannot share the last
    // place. Were the limit 4, a fifth caller would get 4 back, undo its own addition and drop the
    // event.
    if (state.usage_events_in_flight.fetch_add(1) >= max_events_in_flight) {
        state.usage_events_in_flight.fetch_sub(1);
        return;
    }
    // The completion handler runs whether deliver returns or throws, so each counted event gives
    // its place back once.
    boost::asio::co_spawn(
        app.executor(), deliver(app, std::move(*token), usage_event_body(name, properties)),
        [&state](const std::exception_ptr&) { state.usage_events_in_flight.fetch_sub(1); });
}

} // namespace voxlet::telemetry
