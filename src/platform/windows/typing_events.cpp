#include "platform/windows/typing_events.h"

namespace voxlet::platform {

namespace {

INPUT key_event(WORD virtual_key, WORD scan, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtual_key;
    input.ki.wScan = scan;
    input.ki.dwFlags = flags;
    input.ki.time = 0;
    input.ki.dwExtraInfo = typed_key_marker;
    return input;
}

void add_key(std::vector<INPUT>& events, WORD virtual_key, HKL layout) {
    const auto scan = static_cast<WORD>(MapVirtualKeyExW(virtual_key, MAPVK_VK_TO_VSC_EX, layout));
    events.push_back(key_event(virtual_key, scan, 0));
    events.push_back(key_event(virtual_key, scan, KEYEVENTF_KEYUP));
}

} // namespace

std::optional<std::vector<INPUT>> typing_events(std::wstring_view text, HKL layout) {
    std::vector<INPUT> events;
    events.reserve(text.size() * 2);
    // Each UTF-16 code unit on its own, so a character beyond the first plane goes as its two
    // surrogates, which the receiving window puts back together.
    for (const wchar_t unit : text) {
        switch (unit) {
        case L'\0':
            return std::nullopt;
        case L'\n':
            add_key(events, VK_RETURN, layout);
            break;
        case L'\t':
            add_key(events, VK_TAB, layout);
            break;
        default:
            events.push_back(key_event(0, unit, KEYEVENTF_UNICODE));
            events.push_back(key_event(0, unit, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
        }
    }
    return events;
}

} // namespace voxlet::platform
