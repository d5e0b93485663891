/*
 * Builds the portal's text form of a shortcut from its modifier flags and the X11 name of its key.
 */
#include "platform/linux/portal_trigger.h"

#include "platform/linux/x11_keys.h"

#include <X11/Xlib.h>

namespace voxlet::platform {

std::optional<std::string> portal_trigger(const shortcuts::Accelerator& accelerator) {
    const auto symbol = x11::key_symbol(accelerator.key);
    if (!symbol) {
        return std::nullopt;
    }
    // The portals name keys as xkbcommon does, whose names are X11's.
    const char* name = XKeysymToString(*symbol);
    // Xlib returns null for a keysym without a name; the names it does return are static and must
    // not be freed.
    if (name == nullptr) {
        return std::nullopt;
    }
    std::string trigger;
    // The order is fixed: shift and control with the space key give "CTRL+SHIFT+space".
    for (const auto& [set, modifier] :
         {std::pair{accelerator.control, "CTRL+"}, std::pair{accelerator.alt, "ALT+"},
          std::pair{accelerator.shift, "SHIFT+"}, std::pair{accelerator.super, "LOGO+"}}) {
        if (set) {
            trigger += modifier;
        }
    }
    return trigger + name;
}

} // namespace voxlet::platform
