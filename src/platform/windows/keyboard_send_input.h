#pragma once

#include "platform/keyboard.h"

namespace voxlet::platform {

// Typing through SendInput, all of a text in one call, into whatever has the keyboard focus; the
// focused window is the foreground window.
class SendInputKeyboard final : public Keyboard {
public:
    std::optional<WindowHandle> focused_window() override;
    TypingResult type_text(const std::string& text) override;
};

} // namespace voxlet::platform
