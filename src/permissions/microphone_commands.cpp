#include "permissions/microphone_commands.h"

#include "app/app.h"
#include "audio/devices.h"
#include "permissions/microphone_test.h"

namespace voxlet::permissions {

std::vector<app::Command> microphone_commands(PermissionsState& permissions) {
    using nlohmann::json;
    return {
        {"list_microphones", {}, app::SyncHandler([](app::App& app, const json&) -> Result<json> {
             return json(audio::list_microphones(app.platform().audio));
         })},
        {"request_microphone_permission",
         {},
         app::AsyncHandler([&permissions](app::App& app, const json&) {
             return request_microphone_permission(app, permissions);
         })},
    };
}

} // namespace voxlet::permissions
