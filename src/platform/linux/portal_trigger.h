#pragma once

#include "shortcuts/accelerator.h"

#include <optional>
#include <string>

namespace voxlet::platform {

// A combination in the trigger format the desktop portals read: the modifiers CTRL, ALT, SHIFT
// and LOGO and the key's keysym name, joined by "+" ("CTRL+ALT+space"). None for a key that has
// no keysym.
std::optional<std::string> portal_trigger(const shortcuts::Accelerator& accelerator);

} // namespace voxlet::platform
