/*
 * Turns shortcut text into an Accelerator and back. The parser splits at each "+", trims the
 * pieces, reads all but the last as modifiers and the last as the key. Aliases and letter case are
 * reduced to one canonical spelling on the way in, so to_string gives the same text for equal
 * combinations, and that text parses back to the same combination.
 */
#include "shortcuts/accelerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

namespace voxlet::shortcuts {

namespace {

// Takes unsigned char because std::tolower is undefined for negative values, which a plain char
// can hold for bytes beyond ASCII.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

enum class Modifier { Super, Control, Alt, Shift };

// Expects a name already in lower case; the caller passes it through lower. Several spellings
// share one modifier, so "Ctrl+Control+A" counts as a repeated modifier in parse_accelerator.
std::optional<Modifier> modifier_named(const std::string& name) {
    // "AltGr" is not Alt: it chooses a key's third level and cannot be part of a combination.
    static const std::array<std::pair<std::string_view, Modifier>, 12> names{{
        {"command", Modifier::Super},
        {"cmd", Modifier::Super},
        {"super", Modifier::Super},
        {"meta", Modifier::Super},
        {"commandorcontrol", Modifier::Control},
        {"cmdorctrl", Modifier::Control},
        {"control", Modifier::Control},
        {"ctrl", Modifier::Control},
        {"alt", Modifier::Alt},
        {"option", Modifier::Alt},
        {"shift", Modifier::Shift},
        {"win", Modifier::Super},
    }};
    for (const auto& [text, modifier] : names) {
        if (name == text) {
            return modifier;
        }
    }
    return std::nullopt;
}

// Returns the canonical name of a key, or none. The name must not be empty, since name[0] is read
// below; parse_accelerator refuses an empty last piece before calling.
std::optional<std::string> key_named(std::string_view raw) {
    const std::string name = lower(raw);
    if (name.size() == 1) {
        const char c = name[0];
        if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
            return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
        if (std::isdigit(static_cast<unsigned char>(c)) != 0 ||
            std::string_view(",./;'[]\\-=`").find(c) != std::string_view::npos) {
            return name;
        }
        return std::nullopt;
    }
    // "KeyA" and "Digit1" are the names keyboard events give; accept them as their short forms.
    if (name.size() == 4 && name.starts_with("key") &&
        std::isalpha(static_cast<unsigned char>(name[3])) != 0) {
        // Recurses at most once, because the remainder is a single letter: "KeyA" becomes "a" and
        // returns as "A".
        return key_named(name.substr(3));
    }
    if (name.size() == 6 && name.starts_with("digit") &&
        std::isdigit(static_cast<unsigned char>(name[5])) != 0) {
        return name.substr(5);
    }
    // A lone "f" was handled above as a letter, so one or two digits follow here and stoi can
    // neither fail nor overflow. "f05" gives "F5", while "f0" and "f36" are refused.
    if (name[0] == 'f' && name.size() <= 3 &&
        std::all_of(name.begin() + 1, name.end(),
                    [](unsigned char c) { return std::isdigit(c) != 0; })) {
        const int number = std::stoi(name.substr(1));
        if (number >= 1 && number <= 35) {
            return "F" + std::to_string(number);
        }
        return std::nullopt;
    }
    static const std::array<std::pair<std::string_view, std::string_view>, 22> named{{
        {"space", "Space"},
        {"arrowup", "ArrowUp"},
        {"up", "ArrowUp"},
        {"arrowdown", "ArrowDown"},
        {"down", "ArrowDown"},
        {"arrowleft", "ArrowLeft"},
        {"left", "ArrowLeft"},
        {"arrowright", "ArrowRight"},
        {"right", "ArrowRight"},
        {"enter", "Enter"},
        {"return", "Enter"},
        {"tab", "Tab"},
        {"escape", "Escape"},
        {"esc", "Escape"},
        {"backspace", "Backspace"},
        {"delete", "Delete"},
        {"insert", "Insert"},
        {"home", "Home"},
        {"end", "End"},
        {"pageup", "PageUp"},
        {"pagedown", "PageDown"},
        {"plus", "Plus"},
    }};
    // Arrow keys, Enter and Escape have short or alternative spellings that map to one name, so
    // "Esc" and "Escape" compare equal once parsed.
    for (const auto& [text, canonical] : named) {
        if (name == text) {
            return std::string(canonical);
        }
    }
    return std::nullopt;
}

// Only narrows the view, so the result still points into the caller's text.
std::string_view trimmed(std::string_view token) {
    while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) {
        token.remove_prefix(1);
    }
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) {
        token.remove_suffix(1);
    }
    return token;
}

} // namespace

// Modifiers come out in a fixed order whatever order was typed: "shift+ctrl+a" becomes
// "Control+Shift+A".
std::string Accelerator::to_string() const {
    std::string out;
    for (const auto& [set, name] : {std::pair{super, "Super"}, std::pair{control, "Control"},
                                    std::pair{alt, "Alt"}, std::pair{shift, "Shift"}}) {
        if (set) {
            out += name;
            out += '+';
        }
    }
    return out + key;
}

std::optional<Accelerator> parse_accelerator(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        // The last piece has no "+" after it and takes the rest of the text. A trailing "+" yields
        // an empty last piece, because start may equal the text's length.
        tokens.push_back(
            trimmed(text.substr(start, plus == std::string_view::npos ? plus : plus - start)));
        if (plus == std::string_view::npos) {
            break;
        }
        start = plus + 1;
    }
    Accelerator accelerator;
    // Runs over all pieces but the last. For "Control++" the pieces are "Control" and two empty
    // ones; the empty middle piece is no modifier, so the text is refused. The plus key has to be
    // written as "Plus".
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        const auto modifier = modifier_named(lower(tokens[i]));
        if (!modifier) {
            return std::nullopt;
        }
        bool& flag = *modifier == Modifier::Super     ? accelerator.super
                     : *modifier == Modifier::Control ? accelerator.control
                     : *modifier == Modifier::Alt     ? accelerator.alt
                                                      : accelerator.shift;
        if (flag) {
            return std::nullopt; // the same modifier twice
        }
        flag = true;
    }
    // Catches empty text, which gives one empty piece, and text that ends in "+", such as
    // "Control+".
    if (tokens.back().empty()) {
        return std::nullopt;
    }
    auto key = key_named(tokens.back());
    if (!key) {
        return std::nullopt;
    }
    accelerator.key = std::move(*key);
    return accelerator;
}

} // namespace voxlet::shortcuts
