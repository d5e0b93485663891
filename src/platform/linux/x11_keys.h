#pragma once

#include "base/result.h"
#include "shortcuts/accelerator.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

// The rules that turn key combinations and text into X11 key symbols and modifier masks, apart
// from any connection to the X server so they can be tested on their own. Values are X11's
// (KeySym, modifier masks ShiftMask ... Mod5Mask) in plain integer types.
namespace voxlet::platform::x11 {

using KeySymbol = unsigned long;

// The key symbol of a combination's key by its canonical name ("Space", "A", "F35", "ArrowUp",
// "/"); none for a name the accelerator parser never produces.
std::optional<KeySymbol> key_symbol(std::string_view key);

// The keymap's eight modifiers (Shift, Lock, Control, Mod1 ... Mod5), each with the key symbols of
// the keys bound to it.
using ModifierKeys = std::array<std::vector<KeySymbol>, 8>;

// Where the keymap put the modifiers a combination or typing needs; 0 when it has none.
struct ModifierMasks {
    unsigned alt = 0;
    unsigned super = 0;
    unsigned num_lock = 0;
    unsigned scroll_lock = 0;
    unsigned level3 = 0; // AltGr: the third level of a key, never Alt
};
ModifierMasks modifier_masks(const ModifierKeys& keys);

// The modifier mask of a combination; none when the keymap lacks one of its modifiers.
std::optional<unsigned> combination_mask(const shortcuts::Accelerator& accelerator,
                                         const ModifierMasks& masks);

// Every state of the lock modifiers (Caps Lock, Num Lock, Scroll Lock) the combination must be
// grabbed under, starting with none.
std::vector<unsigned> lock_variants(const ModifierMasks& masks);

// The characters to type for a UTF-8 text, with line breaks as '\n' (a carriage return and line
// feed are one line break, a lone carriage return is one too) and tabs as '\t'. Fails on U+0000
// or text that is not UTF-8, before anything is typed.
Result<std::vector<char32_t>> characters_to_type(std::string_view text);

// The key symbol that stands for one character: Return and Tab for '\n' and '\t', the Latin-1
// symbols for their characters, and X11's Unicode symbols (0x01000000 + code point) for all
// others, including those outside the Basic Multilingual Plane.
KeySymbol character_symbol(char32_t character);

} // namespace voxlet::platform::x11
