#pragma once

#include <nlohmann/json.hpp>

namespace voxlet::app {
class App;
}

namespace voxlet::permissions {

// The permission snapshot from the current values, without publishing it.
nlohmann::json permission_state(app::App& app);

// Stores and sends the snapshot as `permission-state`, reporting each changed member as a usage
// event; returns the snapshot.
nlohmann::json publish_permissions(app::App& app);

} // namespace voxlet::permissions
