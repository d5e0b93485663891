#pragma once

#include "app/command_dispatcher.h"
#include "base/result.h"
#include "shortcuts/shortcuts_state.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

namespace voxlet::shortcuts {

// `set_shortcut_capture` {active}: whether the settings page records a new combination.
struct ShortcutCaptureArguments {
    bool active = false;
    static std::vector<app::ArgSpec> declared();
    static Result<ShortcutCaptureArguments> decode(const nlohmann::json& args);
};

// The shortcut's commands: `set_shortcut_capture` on `shortcuts`, which outlives the dispatcher,
// and `request_shortcut_permission`, which registers the combination in force again through
// `apply_current` (the composition's, which knows what a press starts).
std::vector<app::Command> shortcut_commands(ShortcutsState& shortcuts,
                                            std::function<Status()> apply_current);

} // namespace voxlet::shortcuts
