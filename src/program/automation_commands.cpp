#include "program/automation_commands.h"

#include "app/app_config.h"
#include "dictation/publish_snapshot.h"

namespace voxlet::program {

std::vector<app::Command> automation_commands(const settings::SettingsState& settings,
                                              dictation::DictationState& state) {
    // A released program has no test commands, whatever its environment asks.
    if (!app::development_build()) {
        return {};
    }
    return {
        {"test_publish_snapshot",
         {{"snapshot", app::ArgType::Object}},
         app::SyncHandler([&settings, &state](
                              app::App& app, const nlohmann::json& args) -> Result<nlohmann::json> {
             if (!args["snapshot"].is_object()) {
                 return fail("The snapshot must be an object.");
             }
             auto snapshot = dictation::snapshot_from_json(args["snapshot"]);
             if (!snapshot) {
                 return snapshot.error();
             }
             dictation::publish_snapshot(app, settings, state, *snapshot);
             return nlohmann::json(nullptr);
         })},
    };
}

} // namespace voxlet::program
