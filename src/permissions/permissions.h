#pragma once

#include "permissions/permissions_state.h"
#include "telemetry/usage_events.h"

#include <nlohmann/json.hpp>

namespace voxlet::app {
class App;
}

namespace voxlet::permissions {

// The permission snapshot from the current values, without publishing it.
PermissionSnapshot permission_snapshot(const PermissionsState& state);

// The `permission-state` payload.
nlohmann::json to_json(const PermissionSnapshot& snapshot);

// Stores and sends the snapshot as `permission-state`, reporting each changed member as a usage
// event through `events`; returns the payload.
nlohmann::json publish_permissions(app::App& app, telemetry::UsageEvents& events,
                                   PermissionsState& state);

// A dictation's capture started, so the microphone is granted; the snapshot is published.
void grant_microphone(app::App& app, telemetry::UsageEvents& events, PermissionsState& state);

// Another microphone was chosen: whether the last one could be opened says nothing about it.
void forget_microphone_access(PermissionsState& state);

} // namespace voxlet::permissions
