#include "telemetry/usage_events.h"

#include "app/app.h"

namespace voxlet::telemetry {

void send_usage_event(app::App& app, std::string_view, const nlohmann::json&) {
    // Delivery to the service arrives with the service client; until then an event is dropped here
    // exactly as it is when no valid access token exists.
    if (!app.has_state()) {
        return;
    }
}

} // namespace voxlet::telemetry
