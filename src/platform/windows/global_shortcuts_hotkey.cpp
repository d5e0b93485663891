#include "platform/windows/global_shortcuts_hotkey.h"

#include "platform/windows/typing_events.h"

namespace voxlet::platform {

namespace {

constexpr int hot_key_id = 1;
constexpr UINT register_message = WM_APP + 1;
constexpr UINT unregister_message = WM_APP + 2;
constexpr UINT key_up_message = WM_APP + 3;
constexpr const wchar_t* window_class = L"com.voxlet.desktop-hotkeys";
constexpr const char* refused = "The combination could not be registered.";

// The hook runs on the shortcut thread only, so one pointer per thread finds its owner.
thread_local HotKeyGlobalShortcuts* hooked = nullptr;

} // namespace

struct HotKeyGlobalShortcuts::Request {
    HotKey hot_key;
    bool registered = false;
};

HotKeyGlobalShortcuts::HotKeyGlobalShortcuts() : m_thread([this] { run(); }) {
    std::unique_lock lock(m_start_mutex);
    m_started.wait(lock, [this] { return m_ready; });
}

HotKeyGlobalShortcuts::~HotKeyGlobalShortcuts() {
    if (m_window != nullptr) {
        PostMessageW(m_window, WM_CLOSE, 0, 0);
    }
    m_thread.join();
}

void HotKeyGlobalShortcuts::run() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW description{};
    description.cbSize = sizeof(description);
    description.lpfnWndProc = &window_procedure;
    description.hInstance = instance;
    description.lpszClassName = window_class;
    RegisterClassExW(&description);
    HWND window = CreateWindowExW(0, window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  instance, nullptr);
    HHOOK hook = nullptr;
    if (window != nullptr) {
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        hooked = this;
        hook = SetWindowsHookExW(WH_KEYBOARD_LL, &keyboard_hook, instance, 0);
        if (hook == nullptr) {
            DestroyWindow(window);
            window = nullptr;
        }
    }
    {
        const std::lock_guard lock(m_start_mutex);
        m_window = window;
        m_hook = hook;
        m_ready = true;
    }
    m_started.notify_all();
    if (window == nullptr) {
        return;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    UnhookWindowsHookEx(m_hook);
    hooked = nullptr;
}

std::optional<Sentence> HotKeyGlobalShortcuts::unavailable() const {
    if (m_window == nullptr) {
        return Sentence("Global shortcuts cannot be used: Windows did not let Voxlet watch the "
                        "keyboard.");
    }
    return std::nullopt;
}

Status HotKeyGlobalShortcuts::unregister_all() {
    if (m_window != nullptr) {
        SendMessageW(m_window, unregister_message, 0, 0);
    }
    const std::lock_guard lock(m_call_mutex);
    m_handler = nullptr;
    return {};
}

Status HotKeyGlobalShortcuts::register_shortcut(const shortcuts::Accelerator& accelerator,
                                                std::function<void(ShortcutState)> handler) {
    const auto hot_key = hot_key_of(accelerator, GetKeyboardLayout(0));
    if (!hot_key || m_window == nullptr) {
        return fail(refused);
    }
    {
        const std::lock_guard lock(m_call_mutex);
        m_handler = std::move(handler);
    }
    Request request{*hot_key};
    // Registered on the shortcut thread, whose queue receives the hot key; the answer is known
    // when the call returns.
    SendMessageW(m_window, register_message, 0, reinterpret_cast<LPARAM>(&request));
    if (!request.registered) {
        const std::lock_guard lock(m_call_mutex);
        m_handler = nullptr;
        return fail(refused);
    }
    return {};
}

void HotKeyGlobalShortcuts::report(ShortcutState state) {
    const std::lock_guard lock(m_call_mutex);
    if (m_handler) {
        m_handler(state);
    }
}

LRESULT CALLBACK HotKeyGlobalShortcuts::window_procedure(HWND window, UINT message, WPARAM wparam,
                                                         LPARAM lparam) {
    auto* self = reinterpret_cast<HotKeyGlobalShortcuts*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return self->handle(message, wparam, lparam);
}

LRESULT HotKeyGlobalShortcuts::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case register_message: {
        auto* request = reinterpret_cast<Request*>(lparam);
        if (m_registered) {
            UnregisterHotKey(m_window, hot_key_id);
            m_registered.reset();
        }
        m_down = false;
        request->registered =
            RegisterHotKey(m_window, hot_key_id, request->hot_key.modifiers | MOD_NOREPEAT,
                           request->hot_key.virtual_key) != FALSE;
        if (request->registered) {
            m_registered = request->hot_key;
        }
        return 0;
    }
    case unregister_message:
        if (m_registered) {
            UnregisterHotKey(m_window, hot_key_id);
            m_registered.reset();
        }
        m_down = false;
        return 0;
    case WM_HOTKEY:
        // A press while held is the keyboard's auto-repeat where MOD_NOREPEAT is not honoured.
        if (static_cast<int>(wparam) == hot_key_id && m_registered && !m_down) {
            m_down = true;
            report(ShortcutState::Pressed);
        }
        return 0;
    case key_up_message:
        // Queued behind the hot key's own message, so a quick tap still reads press, release.
        if (m_registered && m_down && wparam == m_registered->virtual_key) {
            m_down = false;
            report(ShortcutState::Released);
        }
        return 0;
    default:
        return DefWindowProcW(m_window, message, wparam, lparam);
    }
}

LRESULT CALLBACK HotKeyGlobalShortcuts::keyboard_hook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION && hooked != nullptr && (wparam == WM_KEYUP || wparam == WM_SYSKEYUP)) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
        // The hook must return at once; the release is handled from the queue.
        if (key->dwExtraInfo != typed_key_marker) {
            PostMessageW(hooked->m_window, key_up_message, key->vkCode, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

} // namespace voxlet::platform
