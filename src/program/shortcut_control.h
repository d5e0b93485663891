#pragma once

#include "base/result.h"
#include "platform/global_shortcuts.h"

namespace voxlet::app {
class App;
}

namespace voxlet::program {

// Registers the shortcut of the current settings, its presses and releases starting and stopping
// dictations (handle_shortcut_event).
Status apply_current_shortcut(app::App& app);

// Turns a press or release of the registered combination into a start or stop, by mode.
void handle_shortcut_event(app::App& app, platform::ShortcutState state);

} // namespace voxlet::program
