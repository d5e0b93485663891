#pragma once

#include "base/result.h"
#include "permissions/permissions_state.h"

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

// Starts a dictation unless a guard refuses it (a microphone check in `permissions` among them);
// a start while one runs does nothing.
Status start_dictation(app::App& app, permissions::PermissionsState& permissions);

} // namespace voxlet::dictation
