#pragma once

#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace voxlet::platform {

// A keyboard layout as xkbcommon names it: "de", or "de" with the variant "nodeadkeys".
struct LayoutName {
    std::string layout = "us";
    std::string variant;

    bool operator==(const LayoutName&) const = default;
};

// The keys that type one character in a layout: the modifier keys held, in order, around one
// press of the key. Codes are evdev's (KEY_A is 30).
struct KeyStroke {
    std::uint32_t key = 0;
    std::vector<std::uint32_t> modifiers;

    bool operator==(const KeyStroke&) const = default;
};

// Which keys of one keyboard layout type which characters, with Shift, AltGr or both where the
// character sits on a higher level of its key. A desktop that is sent key codes (the
// RemoteDesktop portal's keyboard) reads them in the layout it has active, so a character is
// typed through it only with that layout's keys, and one the layout has on no key cannot be.
class LayoutKeys {
public:
    // Fails when the layout is unknown to the machine's keyboard descriptions.
    static Result<LayoutKeys> create(const LayoutName& name);

    // The keys of `character` ('\n' is Return, '\t' Tab); none where the layout lacks it.
    [[nodiscard]] std::optional<KeyStroke> keys_of(char32_t character) const;

private:
    std::unordered_map<std::uint32_t, KeyStroke> m_strokes; // by key symbol
};

} // namespace voxlet::platform
