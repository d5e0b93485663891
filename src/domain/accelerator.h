#pragma once

#include <string>

namespace voxlet::shortcuts {

// A parsed key combination: modifiers and one key. `key` is the key's canonical name: "Space",
// a capital letter "A"–"Z", a digit, "F1"–"F24", "ArrowUp", "Enter", or a punctuation character.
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

} // namespace voxlet::shortcuts
