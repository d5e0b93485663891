#include "platform/linux/layout_keys.h"

#include "base/c_handle.h"

#include <algorithm>
#include <array>
#include <xkbcommon/xkbcommon.h>

namespace voxlet::platform {

namespace {

using Context = base::CHandle<xkb_context, &xkb_context_unref>;
using Keymap = base::CHandle<xkb_keymap, &xkb_keymap_unref>;
using State = base::CHandle<xkb_state, &xkb_state_unref>;

// xkbcommon's key codes are evdev's plus 8.
constexpr std::uint32_t evdev_offset = 8;

struct ModifierKey {
    xkb_keycode_t key = 0;
    xkb_mod_mask_t mask = 0;
};

// The last key code X11 programs (under XWayland) can read; keys past it reach only Wayland ones.
constexpr xkb_keycode_t last_x11_key = 255;

// The key `preferred` (a real keyboard's, such as RALT) or else the first whose first level is
// `symbol`, with the modifiers holding it sets.
std::optional<ModifierKey> modifier_key(xkb_keymap* keymap, const char* preferred,
                                        xkb_keysym_t symbol) {
    std::vector<xkb_keycode_t> candidates;
    if (const xkb_keycode_t named = xkb_keymap_key_by_name(keymap, preferred);
        named != XKB_KEYCODE_INVALID) {
        candidates.push_back(named);
    }
    const xkb_keycode_t last = std::min(xkb_keymap_max_keycode(keymap), last_x11_key);
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
        candidates.push_back(key);
    }
    for (const xkb_keycode_t key : candidates) {
        const xkb_keysym_t* symbols = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &symbols) != 1 ||
            symbols[0] != symbol) {
            continue;
        }
        const State state(xkb_state_new(keymap));
        if (!state) {
            return std::nullopt;
        }
        (void)xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
        const xkb_mod_mask_t mask = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED);
        if (mask != 0) {
            return ModifierKey{key, mask};
        }
    }
    return std::nullopt;
}

} // namespace

Result<LayoutKeys> LayoutKeys::create(const LayoutName& name) {
    const Context context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context) {
        return fail("The keyboard layout could not be read.");
    }
    const xkb_rule_names names{.rules = "evdev",
                               .model = "pc105",
                               .layout = name.layout.c_str(),
                               .variant = name.variant.c_str(),
                               .options = ""};
    const Keymap keymap(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        return fail("The keyboard layout " + name.layout + " is unknown on this machine.");
    }
    // The modifier keys a stroke may hold: each combination of Shift and AltGr the layout has,
    // fewest first.
    const auto shift = modifier_key(keymap.get(), "LFSH", XKB_KEY_Shift_L);
    const auto level3 = modifier_key(keymap.get(), "RALT", XKB_KEY_ISO_Level3_Shift);
    std::vector<std::pair<xkb_mod_mask_t, std::vector<std::uint32_t>>> holds{{0, {}}};
    if (shift) {
        holds.push_back({shift->mask, {shift->key - evdev_offset}});
    }
    if (level3) {
        holds.push_back({level3->mask, {level3->key - evdev_offset}});
    }
    if (shift && level3) {
        holds.push_back(
            {shift->mask | level3->mask, {shift->key - evdev_offset, level3->key - evdev_offset}});
    }

    LayoutKeys keys;
    // Only keys every program can read: a character on a key past them (a Euro key) is typed
    // with the key a keyboard has for it, or not by key at all.
    const xkb_keycode_t last = std::min(xkb_keymap_max_keycode(keymap.get()), last_x11_key);
    for (const auto& [mask, modifiers] : holds) {
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap.get()); key <= last; ++key) {
            // The keymap holds only the one layout named, so its first group is that layout.
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap.get(), key, 0);
            for (xkb_level_index_t level = 0; level < levels; ++level) {
                std::array<xkb_mod_mask_t, 16> masks{};
                const auto count = xkb_keymap_key_get_mods_for_level(keymap.get(), key, 0, level,
                                                                     masks.data(), masks.size());
                bool reached = false;
                for (std::size_t i = 0; i < count; ++i) {
                    reached = reached || masks[i] == mask;
                }
                const xkb_keysym_t* symbols = nullptr;
                if (!reached ||
                    xkb_keymap_key_get_syms_by_level(keymap.get(), key, 0, level, &symbols) != 1) {
                    continue;
                }
                // The first stroke found for a symbol holds the fewest modifiers.
                keys.m_strokes.try_emplace(
                    symbols[0], KeyStroke{.key = key - evdev_offset, .modifiers = modifiers});
            }
        }
    }
    return keys;
}

std::optional<KeyStroke> LayoutKeys::keys_of(char32_t character) const {
    xkb_keysym_t symbol = XKB_KEY_NoSymbol;
    if (character == U'\n') {
        symbol = XKB_KEY_Return;
    } else if (character == U'\t') {
        symbol = XKB_KEY_Tab;
    } else {
        // The layout's own symbol for the character: the legacy one (EuroSign, adiaeresis) where
        // X11 has one, else the Unicode symbol.
        symbol = xkb_utf32_to_keysym(character);
    }
    const auto found = m_strokes.find(symbol);
    if (symbol == XKB_KEY_NoSymbol || found == m_strokes.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace voxlet::platform
