#pragma once

#include "base/result.h"
#include "platform/global_shortcuts.h"

namespace voxlet::app {
class App;
}

namespace voxlet::shortcuts {

// Registers the shortcut of the current settings in place of the previous one and, on success,
// sends `shortcut-state`. On failure the shortcut state is left as it was. On a desktop without
// global shortcuts it registers nothing, succeeds, and sends the unavailable state.
Status apply_shortcut(app::App& app);

// Turns a press or release of the registered combination into a start or stop, by mode.
void handle_shortcut_event(app::App& app, platform::ShortcutState state);

} // namespace voxlet::shortcuts
