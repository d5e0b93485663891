#pragma once

#include "platform/keyboard.h"
#include "platform/linux/x11_display.h"

#include <chrono>
#include <mutex>
#include <set>

namespace voxlet::platform {

class X11GlobalShortcuts;

struct X11TypingTiming {
    // How long the user may take to let go of the keys (of the shortcut, most often).
    std::chrono::milliseconds release_wait{1000};
    // How long the target window may take to confirm it has read what was typed.
    std::chrono::milliseconds confirm_wait{5000};
};

// Typing on X11 through the XTest extension, on a connection of its own. Characters the current
// keyboard layout has are typed with their key and the modifiers their level needs; others
// through spare keys lent to the characters, which the target window confirms it has read
// before a key is lent again. Typing waits until the user has let go of every key, so a
// modifier still held from the shortcut never turns letters into commands. The focused window is
// the root window's _NET_ACTIVE_WINDOW, else the input focus resolved to its top-level window.
class X11Keyboard final : public Keyboard {
public:
    // `own_shortcuts`, when given, stands aside while typing, so text never triggers the
    // program's own combination. Without an X server or XTest the keyboard exists but every
    // typing fails.
    explicit X11Keyboard(X11GlobalShortcuts* own_shortcuts = nullptr, X11TypingTiming timing = {});
    ~X11Keyboard() override;
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    std::optional<WindowHandle> focused_window() override;
    TypingResult type_text(const std::string& text) override;

private:
    std::optional<WindowHandle> focused_window_locked();
    void give_back_lent_keys(); // with m_mutex held

    std::mutex m_mutex; // one caller of the connection at a time
    X11Display m_display;
    bool m_xtest = false;
    X11GlobalShortcuts* m_own_shortcuts;
    X11TypingTiming m_timing;
    // Spare keys still lent to characters, because their target did not confirm it read them.
    std::set<unsigned char> m_still_lent;
};

} // namespace voxlet::platform
