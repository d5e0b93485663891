#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace voxlet::shortcuts {

// A parsed key combination: modifiers and one key. `key` is the key's canonical name: "Space",
// a capital letter "A"–"Z", a digit, "F1"–"F35", "ArrowUp", "Enter", or a punctuation character.
struct Accelerator {
    bool super = false;
    bool control = false;
    bool alt = false;
    bool shift = false;
    std::string key;

    bool operator==(const Accelerator&) const = default;
    // "Super+Control+Alt+Shift+Key" with the modifiers that are set.
    [[nodiscard]] std::string to_string() const;
};

// Parses a combination such as "Control+Alt+Space": zero or more modifiers, then one key, joined
// by "+". Names are matched without regard to case. None when the text is not a combination.
std::optional<Accelerator> parse_accelerator(std::string_view text);

} // namespace voxlet::shortcuts
