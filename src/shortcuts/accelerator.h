#pragma once

#include "domain/accelerator.h"

#include <optional>
#include <string>
#include <string_view>

namespace voxlet::shortcuts {

// Parses a combination such as "Control+Alt+Space": zero or more modifiers, then one key, joined
// by "+". Names are matched without regard to case. None when the text is not a combination.
std::optional<Accelerator> parse_accelerator(std::string_view text);

} // namespace voxlet::shortcuts
