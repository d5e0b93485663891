/*
 * Offers one command that passes a setup event on by name with no properties. Decoding admits two
 * fixed names, so no other text from the caller reaches the usage events.
 */
#include "telemetry/commands.h"

#include "app/typed_commands.h"

namespace voxlet::telemetry {

std::vector<app::ArgSpec> SetupEventArguments::declared() {
    return {{"event", app::ArgType::Text}};
}

Result<SetupEventArguments> SetupEventArguments::decode(const nlohmann::json& args) {
    auto event = args["event"].get<std::string>();
    if (event != "setup_viewed" && event != "setup_completed") {
        return fail("Unsupported setup event.");
    }
    return SetupEventArguments{.event = std::move(event)};
}

std::vector<app::Command> telemetry_commands(UsageEvents& events) {
    return {
        app::sync_command<SetupEventArguments>(
            "report_setup_event",
            [&events](app::App& app, const SetupEventArguments& args) {
                // Sending reports nothing back, so the command answers success even when the event
                // was dropped.
                send_usage_event(app, events, args.event, nlohmann::json::object());
                return Status{};
            }),
    };
}

} // namespace voxlet::telemetry
