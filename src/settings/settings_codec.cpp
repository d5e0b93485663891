/*
 * Converts the settings record to and from JSON, driven by one table that pairs each member's name
 * with a pointer to it. Decoding and encoding both walk that table and let the pointer's type
 * choose the conversion, so neither names a member itself. Enum members pass through a second set
 * of tables that pair values with their text. Decoding checks names and JSON types; whether a
 * value is acceptable is left to validation.
 */
#include "settings/settings_codec.h"

#include <array>
#include <string_view>
#include <utility>
#include <variant>

namespace voxlet::settings {

namespace {

using Member =
    std::variant<std::string Settings::*, bool Settings::*, Mode Settings::*, Output Settings::*>;

// Declared without a body, so using an enum that has no table of its own fails to compile.
template <typename Enum> struct Names;
template <> struct Names<Mode> {
    static constexpr std::array<std::pair<Mode, std::string_view>, 2> table{{
        {Mode::Hold, "hold"},
        {Mode::Toggle, "toggle"},
    }};
};
template <> struct Names<Output> {
    static constexpr std::array<std::pair<Output, std::string_view>, 4> table{{
        {Output::Insert, "insert"},
        {Output::Clipboard, "clipboard"},
        {Output::Manual, "manual"},
        {Output::Both, "both"},
    }};
};

// Text that names no value decodes as `Unsupported`, so validation, not decoding, refuses it.
template <typename Enum> Enum enum_from_text(std::string_view text) {
    for (const auto& [value, name] : Names<Enum>::table) {
        if (name == text) {
            return value;
        }
    }
    return Enum::Unsupported;
}

// The reverse lookup. `Unsupported` has no row, so it comes out as empty text and its original
// wording is not kept.
template <typename Enum> std::string_view enum_text(Enum value) {
    for (const auto& [candidate, name] : Names<Enum>::table) {
        if (candidate == value) {
            return name;
        }
    }
    return "";
}

struct Field {
    std::string_view name;
    Member member;
};

// The row order is part of the format: it gives the position of each value in the array form and
// the order of the written members. Moving a row would make an existing array decode into the
// wrong members.
const std::array<Field, 9> fields{{
    {"shortcut", &Settings::shortcut},
    {"mode", &Settings::mode},
    {"output", &Settings::output},
    {"language", &Settings::language},
    {"sounds", &Settings::sounds},
    {"autostart", &Settings::autostart},
    {"microphone", &Settings::microphone},
    {"ui_language", &Settings::ui_language},
    {"wayland_shortcut_enabled", &Settings::wayland_shortcut_enabled},
}};

// The visitor is compiled once per pointer type, and `T` selects the branch. For "mode", `T` is
// `Mode`, so the text "toggle" becomes `Mode::Toggle`; for "sounds", `T` is bool, so the text
// "true" is refused because it is not a JSON boolean. Null is refused for every member.
Status read_field(Settings& settings, const Field& field, const nlohmann::json& value) {
    return std::visit(
        [&](auto member) -> Status {
            using T = std::remove_reference_t<decltype(settings.*member)>;
            if constexpr (std::is_same_v<T, bool>) {
                if (!value.is_boolean()) {
                    return fail("The setting " + std::string(field.name) +
                                " must be true or false.");
                }
                settings.*member = value.get<bool>();
            } else {
                if (!value.is_string()) {
                    return fail("The setting " + std::string(field.name) + " must be text.");
                }
                if constexpr (std::is_same_v<T, std::string>) {
                    settings.*member = value.get<std::string>();
                } else {
                    settings.*member = enum_from_text<T>(value.get_ref<const std::string&>());
                }
            }
            return {};
        },
        field.member);
}

} // namespace

Result<Settings> decode_settings(const nlohmann::json& value) {
    // Starts from the defaults, which is how missing members get their values. On an error the
    // partly filled record is dropped and only the sentence is returned.
    Settings settings;
    if (value.is_array()) {
        // Also keeps the index into `fields` below within its bounds. A shorter list is accepted:
        // ["Control+Alt+Space", "toggle"] sets the shortcut and the mode, and the other seven
        // members keep their defaults.
        if (value.size() > fields.size()) {
            return fail("The settings list has more than nine values.");
        }
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (auto read = read_field(settings, fields[i], value[i]); !read) {
                return read.error();
            }
        }
        return settings;
    }
    if (!value.is_object()) {
        return fail("The settings must be an object.");
    }
    for (const auto& member : value.items()) {
        // A named variable, not a structured binding: clang 14 cannot capture those.
        const auto& name = member.key();
        const auto& member_value = member.value();
        // Looked up by name, so the order of members in the object does not matter.
        const auto* field = std::find_if(fields.begin(), fields.end(),
                                         [&](const Field& f) { return f.name == name; });
        if (field == fields.end()) {
            return fail("The setting " + name + " is not known.");
        }
        if (auto read = read_field(settings, *field, member_value); !read) {
            return read.error();
        }
    }
    return settings;
}

nlohmann::ordered_json encode_settings(const Settings& settings) {
    // The ordered type keeps insertion order; the plain `nlohmann::json` would sort the members by
    // name.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& field : fields) {
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(settings.*member)>;
                // Enums are written as their table text, while strings and booleans convert to
                // JSON directly.
                if constexpr (std::is_same_v<T, Mode> || std::is_same_v<T, Output>) {
                    out[std::string(field.name)] = enum_text(settings.*member);
                } else {
                    out[std::string(field.name)] = settings.*member;
                }
            },
            field.member);
    }
    return out;
}

std::string_view to_text(Mode mode) {
    return enum_text(mode);
}

std::string_view to_text(Output output) {
    return enum_text(output);
}

// The text members have to be valid UTF-8, because `dump` throws on anything else.
std::string settings_file_text(const Settings& settings) {
    return encode_settings(settings).dump(2);
}

} // namespace voxlet::settings
