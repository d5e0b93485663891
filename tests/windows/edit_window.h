#pragma once

#include "platform/keyboard.h"
#include "platform/windows/win32_handles.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace voxlet::platform {

// A window of the test with a multi-line edit field, brought to the foreground as the program
// the user dictates into.
class EditWindow {
public:
    EditWindow() {
        m_window.reset(CreateWindowExW(0, L"STATIC", L"Voxlet typing target",
                                       WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 480, 240, nullptr,
                                       nullptr, nullptr, nullptr));
        m_edit =
            CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN,
                            0, 0, 460, 200, m_window.get(), nullptr, nullptr, nullptr);
        SetForegroundWindow(m_window.get());
        SetFocus(m_edit);
    }

    // Whether the window reached the foreground, as the keyboard sees it, within the deadline.
    bool in_front(Keyboard& keyboard) const {
        const auto ours =
            static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(m_window.get()));
        return pump_until([&] { return keyboard.focused_window() == ours; });
    }

    std::wstring text() const {
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(m_edit)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextW(m_edit, text.data(), static_cast<int>(text.size()))));
        return text;
    }

    // Dispatches this thread's messages until `done` holds or the deadline passes.
    static bool pump_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        return true;
    }

private:
    WindowOwner m_window;
    HWND m_edit = nullptr;
};

} // namespace voxlet::platform
