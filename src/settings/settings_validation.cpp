/*
 * Checks a settings record in a fixed order: shortcut, mode and output, language, then microphone
 * and interface language. The first check that fails supplies the sentence, so a record with
 * several faults reports just one.
 */
#include "settings/settings_validation.h"

#include "shortcuts/accelerator.h"

#include <algorithm>

namespace voxlet::settings {

namespace {

constexpr std::size_t max_shortcut_bytes = 100;
// Counted in bytes, so a name made of two-byte UTF-8 letters reaches the limit after 250 of them.
constexpr std::size_t max_microphone_bytes = 500;

bool is_one_of(const std::string& value, std::initializer_list<std::string_view> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Tests the form, not whether the language exists: "de" and "xyz" pass, "EN" and "en-US" do not.
// The length test also refuses empty text, for which all_of alone would answer true.
bool is_language_code(const std::string& value) {
    if (value == "auto") {
        return true;
    }
    return (value.size() == 2 || value.size() == 3) &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

} // namespace

std::optional<Sentence> validate_settings(const Settings& s) {
    if (s.shortcut.size() > max_shortcut_bytes || !shortcuts::parse_accelerator(s.shortcut)) {
        return Sentence("Choose a valid shortcut such as Control+Alt+Space.");
    }
    if (s.mode == Mode::Unsupported || s.output == Output::Unsupported) {
        return Sentence("Choose a supported recording mode and output.");
    }
    if (!is_language_code(s.language)) {
        return Sentence("Choose a supported language code.");
    }
    if (s.microphone.size() > max_microphone_bytes ||
        !is_one_of(s.ui_language, {"auto", "en", "de"})) {
        return Sentence("Invalid language or microphone setting.");
    }
    return std::nullopt;
}

} // namespace voxlet::settings
