/*
 * Translates an accelerator's key name into a virtual key by trying a table of names, then letters
 * and digits, then function keys and last the given layout, and joins the result with the modifier
 * flags. A key that none of these steps recognises gives no hot key at all, so modifiers are never
 * handed out alone.
 */
#include "platform/windows/hotkey_keys.h"

#include <array>
#include <string_view>
#include <utility>

namespace voxlet::platform {

namespace {

std::optional<UINT> virtual_key_of(const std::string& key, HKL layout) {
    static constexpr std::array<std::pair<std::string_view, UINT>, 18> named{{
        {"Space", VK_SPACE},
        {"ArrowUp", VK_UP},
        {"ArrowDown", VK_DOWN},
        {"ArrowLeft", VK_LEFT},
        {"ArrowRight", VK_RIGHT},
        {"Enter", VK_RETURN},
        {"Tab", VK_TAB},
        {"Escape", VK_ESCAPE},
        {"Backspace", VK_BACK},
        {"Delete", VK_DELETE},
        {"Insert", VK_INSERT},
        {"Home", VK_HOME},
        {"End", VK_END},
        {"PageUp", VK_PRIOR},
        {"PageDown", VK_NEXT},
        {"Plus", VK_OEM_PLUS},
    }};
    for (const auto& [name, code] : named) {
        if (key == name) {
            return code;
        }
    }
    if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'))) {
        return static_cast<UINT>(key[0]); // letters and digits are their own virtual keys
    }
    // The single letter "F" has already returned as a letter, so only longer names get here. "F5"
    // gives VK_F1 + 5 - 1, the code of F5, and "F25" falls outside the range and gives none.
    if (key.size() >= 2 && key[0] == 'F') {
        const int number = std::stoi(key.substr(1));
        if (number >= 1 && number <= 24) {
            return static_cast<UINT>(VK_F1 + number - 1);
        }
        return std::nullopt;
    }
    if (key.size() == 1) {
        // Punctuation sits on different keys in different layouts.
        const SHORT found = VkKeyScanExW(static_cast<wchar_t>(key[0]), layout);
        if (found == -1) {
            return std::nullopt;
        }
        // The high byte holds the shift state the layout needs for the character. It is dropped,
        // so the modifiers come from the accelerator alone.
        return static_cast<UINT>(LOBYTE(found));
    }
    return std::nullopt;
}

} // namespace

std::optional<HotKey> hot_key_of(const shortcuts::Accelerator& accelerator, HKL layout) {
    const auto key = virtual_key_of(accelerator.key, layout);
    if (!key) {
        return std::nullopt;
    }
    HotKey hot_key;
    hot_key.virtual_key = *key;
    hot_key.modifiers = (accelerator.super ? MOD_WIN : 0U) |
                        (accelerator.control ? MOD_CONTROL : 0U) |
                        (accelerator.alt ? MOD_ALT : 0U) | (accelerator.shift ? MOD_SHIFT : 0U);
    return hot_key;
}

} // namespace voxlet::platform
