/*
 * Supplies a synchronous command that publishes a snapshot given by the caller, so a test can
 * drive the dictation display.
 */
#include "app/automation_commands.h"

#include "dictation/snapshot.h"

namespace voxlet::app {

std::vector<Command> automation_commands() {
    return {
        {"test_publish_snapshot",
         {{"snapshot", ArgType::Object}},
         SyncHandler([](App& app, const nlohmann::json& args) -> Result<nlohmann::json> {
             // The dispatcher's Object type also admits arrays, so an argument such as [] gets
             // this far and is refused here.
             if (!args["snapshot"].is_object()) {
                 return fail("The snapshot must be an object.");
             }
             dictation::publish_snapshot(app, args["snapshot"]);
             return nlohmann::json(nullptr);
         })},
    };
}

} // namespace voxlet::app
