/*
 * Builds the permission snapshot from the app's state and publishes it. Publishing swaps it with
 * the last one published, and the difference between the two decides which usage events are sent.
 */
#include "permissions/permissions.h"

#include "app/app.h"
#include "app/events.h"
#include "telemetry/usage_events.h"

namespace voxlet::permissions {

nlohmann::json permission_state(app::App& app) {
    auto& state = app.state();
    return nlohmann::json{
        {"microphone", state.microphone_state.get()},
        {"insertion", "available"},
        {"clipboard", "no_accessibility_permission"},
        {"requesting", state.permission_check_running.load()},
    };
}

nlohmann::json publish_permissions(app::App& app) {
    auto snapshot = permission_state(app);
    const auto previous = app.state().last_published_permissions.exchange(snapshot);
    for (const char* member : {"microphone", "insertion"}) {
        // The first publication reports both members. Later ones report a member only when its
        // value differs; a change of "requesting" alone reports nothing.
        if (!previous || (*previous)[member] != snapshot[member]) {
            telemetry::send_usage_event(app, "permission_checked",
                                        {{"permission", member}, {"status", snapshot[member]}});
        }
    }
    (void)app.shell().emit(app::events::permission_state, snapshot);
    return snapshot;
}

} // namespace voxlet::permissions
