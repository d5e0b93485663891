/*
 * Reads and writes the settings record as JSON text. A load passes through the size-limited read,
 * the parse, the decode and the validation, and the first step that fails yields a default record.
 * A save runs the same validation before it touches the disk.
 */
#include "settings/settings_file.h"

#include "base/durable_file.h"
#include "settings/settings_codec.h"
#include "settings/settings_validation.h"

namespace voxlet::settings {

namespace fs = std::filesystem;

Settings load_settings(const fs::path& path) {
    const auto text = read_small_file(path, settings_file_limit);
    if (!text) {
        return {};
    }
    // The false turns parse exceptions off, so malformed text comes back as a discarded value.
    const auto value = nlohmann::json::parse(*text, nullptr, false);
    if (value.is_discarded()) {
        return {};
    }
    auto decoded = decode_settings(value);
    // The validation answers with a sentence when it objects, so a filled optional means refusal
    // here.
    if (!decoded || validate_settings(*decoded)) {
        return {};
    }
    return *decoded;
}

Status write_settings_file(const Settings& settings, const fs::path& path) {
    if (auto invalid = validate_settings(settings)) {
        return *invalid;
    }
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) {
        return fail("Could not create the settings folder.");
    }
    if (!replace_file_durably(path, path.parent_path() / settings_temporary_file_name,
                              settings_file_text(settings))) {
        return fail("Could not save settings.");
    }
    return {};
}

} // namespace voxlet::settings
