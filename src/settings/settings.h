#pragma once

#include "base/result.h"

#include <nlohmann/json.hpp>

#include <string>

namespace voxlet::settings {

// The user's settings. Member order is the order of the settings file.
struct Settings {
    std::string shortcut = "Control+Alt+Space";
    std::string mode = "hold";
    std::string output = "insert";
    std::string language = "auto";
    bool sounds = true;
    bool autostart = false;
    std::string microphone; // empty: the system's default input device
    std::string ui_language = "auto";
    bool wayland_shortcut_enabled = false;

    bool operator==(const Settings&) const = default;
};

// Reads a settings record from its object form or from the array of the nine values in file
// order. A missing member takes its default; an unknown member or a wrong type refuses the whole
// record with a sentence that names the member.
Result<Settings> decode_settings(const nlohmann::json& value);

// The record as a JSON object with its nine members in file order.
nlohmann::ordered_json encode_settings(const Settings& settings);

// The settings file's text: pretty-printed, two-space indent, no trailing newline.
std::string settings_file_text(const Settings& settings);

// None when the record may be stored, otherwise the sentence for its first invalid member.
std::optional<Sentence> validate_settings(const Settings& settings);

} // namespace voxlet::settings
