#pragma once

#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>

namespace voxlet::platform {

// An opaque handle of a top-level window of another program (0 is none).
using WindowHandle = std::uint64_t;

// Typing into the focused program and finding which window has the keyboard focus.
class Keyboard {
public:
    virtual ~Keyboard() = default;
    virtual std::optional<WindowHandle> focused_window() = 0;
    // Types `text` (UTF-8) into whatever has the keyboard focus now.
    virtual Status type_text(const std::string& text) = 0;
};

} // namespace voxlet::platform
