#pragma once

#include "platform/clipboard.h"

#include <chrono>

namespace voxlet::platform {

// The Windows clipboard as Unicode text. Another program may hold the clipboard open for a
// moment, so opening is tried `attempts` times with `pause` between the tries.
class Win32Clipboard final : public Clipboard {
public:
    static constexpr int attempts = 6;
    static constexpr std::chrono::milliseconds pause{5};

    Status set_text(const std::string& text) override;
};

} // namespace voxlet::platform
