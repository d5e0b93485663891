#pragma once

#include "platform/global_shortcuts.h"
#include "platform/linux/x11_display.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace voxlet::platform {

// System-wide key combinations on X11: the combination is grabbed on the root window under every
// state of the lock modifiers, on a connection of its own, and a thread of its own reads the
// presses and releases and hands them to the handler. The key is the one that gives the
// combination's letter in the layout in use, and the grab moves with it when the layout changes.
// Auto-repeat of a held combination gives no further presses. On a Wayland desktop (or without
// an X server) nothing can be grabbed for the whole desktop, and the facility says so.
class X11GlobalShortcuts final : public GlobalShortcuts {
public:
    X11GlobalShortcuts();
    ~X11GlobalShortcuts() override;
    X11GlobalShortcuts(const X11GlobalShortcuts&) = delete;
    X11GlobalShortcuts& operator=(const X11GlobalShortcuts&) = delete;

    [[nodiscard]] std::optional<Sentence> unavailable() const override;
    Status unregister_all() override;
    Status register_shortcut(const shortcuts::Accelerator& accelerator,
                             std::function<void(ShortcutState)> handler) override;

    // Lets keys through to the focused window while the program types, so that text never
    // triggers the program's own combination (a Shift-only one would swallow a capital letter).
    // The grab is back in force when resume_grabs returns.
    void pause_grabs();
    void resume_grabs();

    void set_grab_listener(std::function<void(Status)> listener) override;

private:
    void read_events();
    void wake_reader() const;
    void ungrab_all();    // with m_mutex held
    Status grab_locked(); // grabs m_accelerator as the keyboard is now; with m_mutex held
    // Grabs m_accelerator again and tells the grab listener when that loses or regains it; with
    // m_mutex held.
    void regrab_locked();

    X11Display m_display;
    bool m_wayland = false;
    int m_wake = -1; // an eventfd that wakes the reader for new grabs and for the end
    std::atomic<bool> m_stopping{false};

    std::mutex m_mutex;                                  // the connection and everything below
    std::vector<std::pair<unsigned, unsigned>> m_grabs;  // key code and modifier mask
    std::optional<shortcuts::Accelerator> m_accelerator; // the registered combination
    bool m_paused = false;
    unsigned m_key = 0;
    unsigned m_modifiers = 0;
    unsigned m_ignored = 0; // the lock modifiers
    bool m_down = false;
    bool m_lost = false; // a grab again after a pause or a layout change was refused

    // Held while the handler runs, so after unregister_all returns it is not running any more.
    std::mutex m_call_mutex;
    std::function<void(ShortcutState)> m_handler; // guarded by m_call_mutex
    std::function<void(Status)> m_grab_listener;  // guarded by m_call_mutex

    std::thread m_reader; // last, so it starts after everything it uses
};

} // namespace voxlet::platform
