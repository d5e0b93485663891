#pragma once

#include "app/command_dispatcher.h"
#include "base/result.h"
#include "telemetry/usage_events.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace voxlet::telemetry {

// `report_setup_event` {event}: "setup_viewed" or "setup_completed".
struct SetupEventArguments {
    std::string event;
    static std::vector<app::ArgSpec> declared();
    static Result<SetupEventArguments> decode(const nlohmann::json& args);
};

// The usage events' command `report_setup_event`, sent through `events`, which outlive the
// dispatcher.
std::vector<app::Command> telemetry_commands(UsageEvents& events);

} // namespace voxlet::telemetry
