#pragma once

#include "platform/windows/win32_handles.h"

#include <optional>
#include <string_view>
#include <vector>

namespace voxlet::platform {

// Marks the program's own synthesized keys, so its keyboard hook can tell them from the user's.
inline constexpr ULONG_PTR typed_key_marker = 100;

// The keyboard input that types `text` (UTF-16): a press and a release per code unit as a Unicode
// character, the Enter key for a line feed and the Tab key for a tab, whose scan codes come from
// `layout`. None when the text holds U+0000, which cannot be typed.
std::optional<std::vector<INPUT>> typing_events(std::wstring_view text, HKL layout);

} // namespace voxlet::platform
