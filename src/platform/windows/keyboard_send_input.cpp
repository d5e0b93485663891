#include "platform/windows/keyboard_send_input.h"

#include "platform/windows/typing_events.h"
#include "platform/windows/wide_text.h"

namespace voxlet::platform {

namespace {

constexpr const char* not_typed = "Could not type the text into the focused program.";

// The layout the foreground window's thread types with, so Enter and Tab carry its scan codes.
HKL foreground_layout() {
    const DWORD thread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    return GetKeyboardLayout(thread);
}

} // namespace

std::optional<WindowHandle> SendInputKeyboard::focused_window() {
    HWND window = GetForegroundWindow();
    if (window == nullptr) {
        return std::nullopt;
    }
    return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

TypingResult SendInputKeyboard::type_text(const std::string& text) {
    const auto wide = to_wide(text);
    if (!wide) {
        return fail(not_typed);
    }
    auto events = typing_events(*wide, foreground_layout());
    if (!events) {
        return fail(not_typed);
    }
    if (events->empty()) {
        return {};
    }
    // One call, so no key of the user's lands between the typed characters. Fewer events taken
    // than given means the target refused them (it runs with higher rights, say).
    const UINT sent = SendInput(static_cast<UINT>(events->size()), events->data(), sizeof(INPUT));
    if (sent != events->size()) {
        return TypingFailure(fail(not_typed), sent == 0 ? TypedPart::Nothing : TypedPart::Some);
    }
    return {};
}

} // namespace voxlet::platform
