#pragma once

#include "platform/keyboard.h"
#include "platform/linux/x11_display.h"

#include <chrono>
#include <mutex>

namespace voxlet::platform {

// Typing on X11 through the XTest extension, on a connection of its own. Characters the current
// keyboard layout has are typed with their key and the modifiers their level needs; others
// through spare keys mapped to the character for the moment. The focused window is the root
// window's _NET_ACTIVE_WINDOW, else the input focus resolved to its top-level window.
class X11Keyboard final : public Keyboard {
public:
    // `settle` is how long a temporarily mapped key keeps its character after its events were
    // sent, so the target reads them before the mapping changes back. Without an X server or
    // XTest the keyboard exists but every typing fails.
    explicit X11Keyboard(std::chrono::milliseconds settle = std::chrono::milliseconds(120));
    ~X11Keyboard() override;
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    std::optional<WindowHandle> focused_window() override;
    Status type_text(const std::string& text) override;

private:
    std::mutex m_mutex; // one caller of the connection at a time
    X11Display m_display;
    bool m_xtest = false;
    std::chrono::milliseconds m_settle;
};

} // namespace voxlet::platform
