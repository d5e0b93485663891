#pragma once

#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

namespace voxlet::platform::wayland {

// The most characters one keymap holds: X11 programs under XWayland read key codes up to 255.
inline constexpr std::size_t max_keymap_characters = 200;

// A keymap with one key for each character, the character on the key's only level, so it types
// without any modifier whatever the user's own layout is. The text is compiled and
// self-contained, so whoever reads it needs no keyboard description files.
struct CharacterKeymap {
    std::string text;
    std::unordered_map<char32_t, std::uint32_t> keys; // each character's key as an evdev code
};

// The keymap for at most max_keymap_characters distinct characters ('\n' is Return, '\t' Tab).
Result<CharacterKeymap> character_keymap(std::span<const char32_t> characters);

} // namespace voxlet::platform::wayland
