/*
 * Turns accelerators and text into X11 symbols and masks, keeping no state between calls. For a
 * combination, modifier_masks finds which of Mod1 to Mod5 the keymap gave each role,
 * combination_mask builds the base mask from the result, lock_variants lists the lock bits to
 * combine with it, and key_symbol gives the key. For text, characters_to_type decodes and checks
 * the whole string, and character_symbol maps each character it returns.
 */
#include "platform/linux/x11_keys.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <utility>

namespace voxlet::platform::x11 {

namespace {

bool has_any(const std::vector<KeySymbol>& keys, std::initializer_list<KeySymbol> wanted) {
    return std::ranges::any_of(
        keys, [&](KeySymbol key) { return std::ranges::find(wanted, key) != wanted.end(); });
}

// The mask of the first of Mod1 ... Mod5 bound to one of `wanted`, or 0.
unsigned mod_mask_of(const ModifierKeys& keys, std::initializer_list<KeySymbol> wanted) {
    for (unsigned index = Mod1MapIndex; index <= Mod5MapIndex; ++index) {
        if (has_any(keys[index], wanted)) {
            // A modifier's index is also its bit position: Mod1MapIndex is 3, and 1 << 3 is 8,
            // which is Mod1Mask.
            return 1U << index;
        }
    }
    return 0;
}

} // namespace

std::optional<KeySymbol> key_symbol(std::string_view key) {
    if (key.size() == 1) {
        const char c = key[0];
        if (c >= 'A' && c <= 'Z') {
            // Letters map to the lower-case symbol, so "C" gives XK_a + 2, which is XK_c. Shift
            // travels in the mask instead.
            return XK_a + static_cast<KeySymbol>(c - 'A');
        }
        if ((c >= '0' && c <= '9') ||
            std::string_view(",./;'[]\\-=`").find(c) != std::string_view::npos) {
            return static_cast<KeySymbol>(static_cast<unsigned char>(c)); // Latin-1 symbols
        }
        return std::nullopt;
    }
    if (key.size() <= 3 && key[0] == 'F') {
        const int number = std::stoi(std::string(key.substr(1)));
        // The function key symbols are consecutive: "F35" gives XK_F1 + 34, while "F0" and "F36"
        // give none.
        if (number >= 1 && number <= 35) {
            return XK_F1 + static_cast<KeySymbol>(number - 1);
        }
        return std::nullopt;
    }
    static constexpr std::array<std::pair<std::string_view, KeySymbol>, 16> named{{
        {"Space", XK_space},
        {"ArrowUp", XK_Up},
        {"ArrowDown", XK_Down},
        {"ArrowLeft", XK_Left},
        {"ArrowRight", XK_Right},
        {"Enter", XK_Return},
        {"Tab", XK_Tab},
        {"Escape", XK_Escape},
        {"Backspace", XK_BackSpace},
        {"Delete", XK_Delete},
        {"Insert", XK_Insert},
        {"Home", XK_Home},
        {"End", XK_End},
        {"PageUp", XK_Prior},
        {"PageDown", XK_Next},
        {"Plus", XK_plus},
    }};
    for (const auto& [name, symbol] : named) {
        if (name == key) {
            return symbol;
        }
    }
    return std::nullopt;
}

ModifierMasks modifier_masks(const ModifierKeys& keys) {
    ModifierMasks masks;
    // Alt is the modifier of the Alt keys; keymaps without them put Alt on Meta.
    masks.alt = mod_mask_of(keys, {XK_Alt_L, XK_Alt_R});
    if (masks.alt == 0) {
        masks.alt = mod_mask_of(keys, {XK_Meta_L, XK_Meta_R});
    }
    masks.super = mod_mask_of(keys, {XK_Super_L, XK_Super_R});
    masks.num_lock = mod_mask_of(keys, {XK_Num_Lock});
    masks.scroll_lock = mod_mask_of(keys, {XK_Scroll_Lock});
    masks.level3 = mod_mask_of(keys, {XK_ISO_Level3_Shift});
    if (masks.level3 == masks.alt) {
        masks.level3 = 0; // a keymap that puts AltGr on Alt's modifier has no separate level 3
    }
    return masks;
}

std::optional<unsigned> combination_mask(const shortcuts::Accelerator& accelerator,
                                         const ModifierMasks& masks) {
    unsigned mask = 0;
    if (accelerator.control) {
        mask |= ControlMask;
    }
    if (accelerator.shift) {
        mask |= ShiftMask;
    }
    if (accelerator.alt) {
        // A zero mask means the keymap lacks the modifier. Adding it silently would turn Alt+A
        // into a plain A.
        if (masks.alt == 0) {
            return std::nullopt;
        }
        mask |= masks.alt;
    }
    if (accelerator.super) {
        if (masks.super == 0) {
            return std::nullopt;
        }
        mask |= masks.super;
    }
    return mask;
}

std::vector<unsigned> lock_variants(const ModifierMasks& masks) {
    std::vector<unsigned> locks{LockMask};
    for (const unsigned lock : {masks.num_lock, masks.scroll_lock}) {
        // Two locks can share one modifier; listing it twice would repeat variants.
        if (lock != 0 && std::ranges::find(locks, lock) == locks.end()) {
            locks.push_back(lock);
        }
    }
    std::vector<unsigned> variants;
    // Counts through all subsets, each bit of the counter choosing one lock. With LockMask (2) and
    // Num Lock on Mod2 (16) the variants are 0, 2, 16 and 18; three separate locks give eight.
    for (unsigned subset = 0; subset < (1U << locks.size()); ++subset) {
        unsigned mask = 0;
        for (std::size_t bit = 0; bit < locks.size(); ++bit) {
            if ((subset & (1U << bit)) != 0) {
                mask |= locks[bit];
            }
        }
        variants.push_back(mask);
    }
    return variants;
}

Result<std::vector<char32_t>> characters_to_type(std::string_view text) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    while (i < text.size()) {
        // The lead byte tells the sequence length and supplies the highest bits of the character.
        const unsigned char lead = byte(i);
        std::size_t length = 0;
        char32_t character = 0;
        if (lead < 0x80) {
            length = 1;
            character = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            character = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            character = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            character = lead & 0x07;
        } else {
            return fail("The text is not valid UTF-8.");
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + length > text.size()) {
            return fail("The text is not valid UTF-8.");
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) {
                return fail("The text is not valid UTF-8.");
            }
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29
            // = 0xE9.
            character = (character << 6) | (byte(i + k) & 0x3F);
        }
        // Indexed by length, the least value that needs that many bytes. C0 80 decodes to 0, below
        // 0x80, so it is refused as an overlong form. Surrogates and values past 0x10FFFF are not
        // characters either.
        static constexpr std::array<char32_t, 5> smallest{0, 0, 0x80, 0x800, 0x10000};
        if (character < smallest[length] || character > 0x10FFFF ||
            (character >= 0xD800 && character <= 0xDFFF)) {
            return fail("The text is not valid UTF-8.");
        }
        // Moves on before the checks below, so text[i] there is the byte after the carriage
        // return.
        i += length;
        if (character == 0) {
            return fail("The text contains a null character.");
        }
        if (character == U'\r') {
            // A carriage return ends a line like a line feed; with one it is the same break.
            if (i < text.size() && text[i] == '\n') {
                // Drops only the carriage return; the next round adds the line feed, so "a\r\nb"
                // gives three characters.
                continue;
            }
            character = U'\n';
        }
        out.push_back(character);
    }
    return out;
}

KeySymbol character_symbol(char32_t character) {
    if (character == U'\n') {
        return XK_Return;
    }
    if (character == U'\t') {
        return XK_Tab;
    }
    // The gaps in these ranges are control characters, which have no Latin-1 symbol of their own.
    if ((character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF)) {
        return character;
    }
    // For example, U+20AC becomes 0x010020AC.
    return 0x01000000UL + character;
}

} // namespace voxlet::platform::x11
