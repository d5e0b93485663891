#pragma once

#include "base/result.h"
#include "platform/global_shortcuts.h"
#include "program/application.h"

namespace voxlet::program {

// Registers the shortcut of the current settings, its presses and releases starting and stopping
// dictations (handle_shortcut_event).
Status apply_current_shortcut(Application& application);

// Turns a press or release of the registered combination into a start or stop, by mode.
void handle_shortcut_event(Application& application, platform::ShortcutState state);

} // namespace voxlet::program
