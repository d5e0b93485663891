#pragma once

#include "base/result.h"
#include "platform/global_shortcuts.h"

#include <functional>
#include <string>

namespace voxlet::app {
class App;
}

namespace voxlet::shortcuts {

// The sentence for a combination that cannot be registered.
inline constexpr const char* unavailable_sentence =
    "This shortcut is already in use or unavailable. Choose a different combination.";

// Registers `combination` in place of the previous shortcut, with presses and releases going to
// `on_event`, and on success stores and sends `shortcut-state`. On failure the shortcut state is
// left as it was.
Status apply_shortcut(app::App& app, const std::string& combination,
                      std::function<void(platform::ShortcutState)> on_event);

} // namespace voxlet::shortcuts
