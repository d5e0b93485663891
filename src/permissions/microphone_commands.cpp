/*
 * Builds two microphone commands directly from a name, an empty second field and a handler: a
 * synchronous one that lists the devices and an asynchronous one that requests access.
 */
#include "permissions/microphone_commands.h"

#include "app/app.h"
#include "audio/devices.h"
#include "permissions/microphone_test.h"

namespace voxlet::permissions {

std::vector<app::Command> microphone_commands(const settings::SettingsState& settings,
                                              telemetry::UsageEvents& events,
                                              PermissionsState& permissions,
                                              std::function<bool()> dictation_running) {
    using nlohmann::json;
    return {
        {"list_microphones", {}, app::SyncHandler([](app::App& app, const json&) -> Result<json> {
             // The devices are queried on every call, so the reply is not a list kept from
             // start-up.
             return json(audio::list_microphones(app.platform().audio));
         })},
        {"request_microphone_permission",
         {},
         app::AsyncHandler(
             [&settings, &events, &permissions,
              dictation_running = std::move(dictation_running)](app::App& app, const json&) {
                 // The captured references must stay valid for as long as the command can be
                 // called; only dictation_running is owned by the handler.
                 return request_microphone_permission(app, settings, events, permissions,
                                                      dictation_running);
             })},
    };
}

} // namespace voxlet::permissions
