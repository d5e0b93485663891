#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace voxlet::app {
class App;
}

namespace voxlet::telemetry {

// Reports a usage event to the service, best effort: returns at once, never fails, and drops the
// event when there is no valid access token or too many events are already on their way.
void send_usage_event(app::App& app, std::string_view name, const nlohmann::json& properties);

} // namespace voxlet::telemetry
