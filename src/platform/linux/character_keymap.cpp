/*
 * Builds an XKB keymap in which each distinct character gets its own key. It writes the key codes
 * and symbols as source text, has xkbcommon compile it, and returns the compiled form as text with
 * a lookup from character to evdev code. Any failure returns an error and no partial keymap.
 */
#include "platform/linux/character_keymap.h"

#include "platform/linux/x11_keys.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <xkbcommon/xkbcommon.h>

namespace voxlet::platform::wayland {

namespace {

struct ContextUnref {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapUnref {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct FreeString {
    void operator()(char* text) const { std::free(text); }
};

// Key codes of the keymap start here; the evdev code is the key code less 8.
constexpr std::uint32_t first_key_code = 9;
constexpr std::uint32_t evdev_offset = 8;

} // namespace

Result<CharacterKeymap> character_keymap(std::span<const char32_t> characters) {
    // Counts duplicates too. At 200 characters the codes run from 9 to 208, within the declared
    // maximum of 255.
    if (characters.size() > max_keymap_characters) {
        return fail("The text could not be typed.");
    }
    CharacterKeymap keymap;
    std::string codes;
    std::string symbols;
    std::uint32_t code = first_key_code;
    for (const char32_t character : characters) {
        // A repeated character keeps its first key and uses up no code: for "aba", a gets key code
        // 9 (evdev 1) and b gets 10 (evdev 2).
        if (!keymap.keys.try_emplace(character, code - evdev_offset).second) {
            continue;
        }
        std::array<char, 64> name{};
        if (xkb_keysym_get_name(static_cast<xkb_keysym_t>(x11::character_symbol(character)),
                                name.data(), name.size()) <= 0) {
            return fail("The text could not be typed.");
        }
        const std::string key = "<C" + std::to_string(code) + ">";
        codes += "    " + key + " = " + std::to_string(code) + ";\n";
        symbols += "    key " + key + " { [ " + name.data() + " ] };\n";
        ++code;
    }
    const std::string source =
        "xkb_keymap {\n"
        "  xkb_keycodes \"voxlet\" {\n    minimum = 8;\n    maximum = 255;\n" +
        codes +
        "  };\n"
        "  xkb_types \"voxlet\" { include \"complete\" };\n"
        "  xkb_compatibility \"voxlet\" { include \"complete\" };\n"
        "  xkb_symbols \"voxlet\" {\n" +
        symbols + "  };\n};\n";
    // Ignores the XKB_DEFAULT environment variables, so the user's settings cannot alter the
    // result.
    const std::unique_ptr<xkb_context, ContextUnref> context(
        xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context) {
        return fail("The text could not be typed.");
    }
    const std::unique_ptr<xkb_keymap, KeymapUnref> compiled(xkb_keymap_new_from_string(
        context.get(), source.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!compiled) {
        return fail("The text could not be typed.");
    }
    // Writing the compiled keymap back out resolves the "complete" includes above. The string is
    // allocated with malloc, hence the deleter that calls free.
    const std::unique_ptr<char, FreeString> text(
        xkb_keymap_get_as_string(compiled.get(), XKB_KEYMAP_FORMAT_TEXT_V1));
    if (!text) {
        return fail("The text could not be typed.");
    }
    keymap.text = text.get();
    return keymap;
}

} // namespace voxlet::platform::wayland
