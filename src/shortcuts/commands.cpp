/*
 * Builds the two shortcut commands for the dispatcher. One runs the supplied callback and answers
 * with its status; the other stores a decoded Boolean in the shared capture flag, which
 * take_key_event consults on a press.
 */
#include "shortcuts/commands.h"

#include "app/typed_commands.h"

namespace voxlet::shortcuts {

std::vector<app::ArgSpec> ShortcutCaptureArguments::declared() {
    return {{"active", app::ArgType::Boolean}};
}

Result<ShortcutCaptureArguments> ShortcutCaptureArguments::decode(const nlohmann::json& args) {
    // Looking up a missing key in a const JSON object is undefined, so args must already match
    // declared().
    return ShortcutCaptureArguments{.active = args["active"].get<bool>()};
}

std::vector<app::Command> shortcut_commands(ShortcutsState& shortcuts,
                                            std::function<Status()> apply_current) {
    return {
        app::sync_command("request_shortcut_permission",
                          [apply_current = std::move(apply_current)] { return apply_current(); }),
        app::sync_command<ShortcutCaptureArguments>(
            "set_shortcut_capture",
            [&shortcuts](const ShortcutCaptureArguments& args) {
                shortcuts.capture_active.store(args.active);
                return Status{};
            }),
    };
}

} // namespace voxlet::shortcuts
