#pragma once

#include "platform/keyboard.h"
#include "platform/linux/wayland_connection.h"
#include "platform/linux/wayland_toplevels.h"

#include <chrono>
#include <memory>
#include <mutex>

struct zwp_virtual_keyboard_v1;

namespace voxlet::platform {

// Typing on a wlroots compositor through a virtual keyboard of the program's own
// (zwp_virtual_keyboard_v1). Each text brings a keymap holding exactly its characters, each alone
// on a key, so every character types with no modifier whatever the user's layout; the user's own
// keyboard, its layout and the modifiers held on it stay untouched, since the compositor reads
// these keys with the virtual keyboard's keymap and modifier state alone. Where the compositor
// lists its windows (`toplevels`), the focused window is the activated one; elsewhere no program
// can tell which window has the focus, and the focused window is always the same handle, so the
// text goes to whatever the user has focused at delivery.
class WaylandKeyboard final : public Keyboard {
public:
    // Fails where the compositor offers no virtual keyboard or the session has no seat.
    static Result<std::unique_ptr<WaylandKeyboard>>
    create(WaylandConnection& connection, std::unique_ptr<WaylandToplevels> toplevels,
           std::chrono::milliseconds confirm_wait = std::chrono::seconds(5));
    ~WaylandKeyboard() override;
    WaylandKeyboard(const WaylandKeyboard&) = delete;
    WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

    std::optional<WindowHandle> focused_window() override;
    TypingResult type_text(const std::string& text) override;

    // The handle that stands for "the user's focus" where windows cannot be told apart.
    static constexpr WindowHandle current_focus = 1;

private:
    WaylandKeyboard(WaylandConnection& connection, std::unique_ptr<WaylandToplevels> toplevels,
                    std::chrono::milliseconds confirm_wait)
        : m_connection(connection), m_toplevels(std::move(toplevels)),
          m_confirm_wait(confirm_wait) {}

    WaylandConnection& m_connection;
    std::unique_ptr<WaylandToplevels> m_toplevels;
    std::chrono::milliseconds m_confirm_wait;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    std::mutex m_typing; // one text at a time
};

} // namespace voxlet::platform
