/*
 * Builds the permission snapshot from the shared state, sends it to the page and reports
 * microphone changes as usage events. Publishing compares the new snapshot with the last one
 * published; granting sets the state and then publishes, while forgetting only resets the state.
 */
#include "permissions/permissions.h"

#include "app/app.h"
#include "app/events.h"
#include "telemetry/usage_events.h"

namespace voxlet::permissions {

namespace {

// Insertion and the clipboard never change on this desktop.
constexpr std::string_view insertion_available = "available";

} // namespace

PermissionSnapshot permission_snapshot(const PermissionsState& state) {
    return PermissionSnapshot{.microphone = state.microphone.get(),
                              .requesting = state.check_running.load()};
}

nlohmann::json to_json(const PermissionSnapshot& snapshot) {
    return nlohmann::json{
        {"microphone", to_string(snapshot.microphone)},
        {"insertion", insertion_available},
        {"clipboard", "no_accessibility_permission"},
        {"requesting", snapshot.requesting},
    };
}

nlohmann::json publish_permissions(app::App& app, telemetry::UsageEvents& events,
                                   PermissionsState& state) {
    const auto snapshot = permission_snapshot(state);
    // Swapped in before any event is sent; the old value, empty on the first call, decides what is
    // reported.
    const auto previous = state.last_published.exchange(snapshot);
    // Unknown to Granted sends an event; Granted to Granted with only `requesting` changed does
    // not.
    if (!previous || previous->microphone != snapshot.microphone) {
        telemetry::send_usage_event(
            app, events, "permission_checked",
            {{"permission", "microphone"}, {"status", to_string(snapshot.microphone)}});
    }
    // The first snapshot reports insertion too; it cannot change after that.
    if (!previous) {
        telemetry::send_usage_event(app, events, "permission_checked",
                                    {{"permission", "insertion"}, {"status", insertion_available}});
    }
    auto payload = to_json(snapshot);
    (void)app.shell().emit(app::events::permission_state, payload);
    return payload;
}

void grant_microphone(app::App& app, telemetry::UsageEvents& events, PermissionsState& state) {
    state.microphone.set(MicrophoneAccess::Granted);
    publish_permissions(app, events, state);
}

void forget_microphone_access(PermissionsState& state) {
    // Nothing is published here, so the page keeps its last snapshot. If that said Granted and the
    // next one does too, no microphone event is sent.
    state.microphone.set(MicrophoneAccess::Unknown);
}

} // namespace voxlet::permissions
