#pragma once

#include "platform/global_shortcuts.h"
#include "platform/windows/hotkey_keys.h"
#include "platform/windows/win32_handles.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace voxlet::platform {

// System-wide key combinations through RegisterHotKey, on a thread of its own with a message-only
// window. The hot key reports the press (auto-repeat gives no further ones); a low-level keyboard
// hook on the same thread sees the key go up and reports the release, which RegisterHotKey alone
// never tells, so holding the combination can last exactly as long as the user holds it. Keys the
// program types itself carry its marker and are not mistaken for the user's.
class HotKeyGlobalShortcuts final : public GlobalShortcuts {
public:
    HotKeyGlobalShortcuts();
    ~HotKeyGlobalShortcuts() override;
    HotKeyGlobalShortcuts(const HotKeyGlobalShortcuts&) = delete;
    HotKeyGlobalShortcuts& operator=(const HotKeyGlobalShortcuts&) = delete;

    [[nodiscard]] std::optional<Sentence> unavailable() const override;
    Status unregister_all() override;
    Status register_shortcut(const shortcuts::Accelerator& accelerator,
                             std::function<void(ShortcutState)> handler) override;

private:
    struct Request;
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam);
    static LRESULT CALLBACK keyboard_hook(int code, WPARAM wparam, LPARAM lparam);

    void run();
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    void report(ShortcutState state);

    // Only the thread below touches these.
    HWND m_window = nullptr;
    HHOOK m_hook = nullptr;
    std::optional<HotKey> m_registered;
    bool m_down = false;

    std::mutex m_start_mutex;
    std::condition_variable m_started;
    bool m_ready = false;

    // Held while the handler runs, so after unregister_all returns it is not running any more;
    // recursive, as the handler may itself change the shortcut.
    std::recursive_mutex m_call_mutex;
    std::function<void(ShortcutState)> m_handler; // guarded by m_call_mutex

    std::thread m_thread; // last, so it starts after everything it uses
};

} // namespace voxlet::platform
