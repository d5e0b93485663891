// The settings file: decoding, validation and the file round trip, from any file content.
#include "fuzz_input.h"
#include "settings/settings_codec.h"
#include "settings/settings_file.h"
#include "settings/settings_validation.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace voxlet;
namespace fs = std::filesystem;

namespace {

// The path is built on first use and kept for the life of the process, so repeated inputs reuse
// one folder. The process id in its name keeps runs working side by side from overwriting each
// other's settings file.
const fs::path& folder() {
    static const fs::path path = [] {
        auto made =
            fs::temp_directory_path() / ("voxlet-fuzz-settings-" + std::to_string(getpid()));
        fs::create_directories(made);
        return made;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::as_text(data, size);
    const auto file = folder() / settings::settings_file_name;

    // Whatever the file holds, loading gives settings that may be stored.
    {
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before load_settings opens it.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const auto loaded = settings::load_settings(file);
    fuzz::require(!settings::validate_settings(loaded), "loaded settings are valid");

    // With exceptions off, text that is not JSON gives a discarded value, and the validity check
    // above is all that is required of it.
    const auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        return 0;
    }
    const auto decoded = settings::decode_settings(value);
    if (!decoded) {
        fuzz::require(!decoded.error().text().empty(), "a refusal has a sentence");
        fuzz::require(loaded == settings::Settings{}, "an undecodable file loads the defaults");
        return 0;
    }
    // Decoding can succeed on values that validation refuses. Writing must then refuse them too.
    if (settings::validate_settings(*decoded)) {
        fuzz::require(!settings::write_settings_file(*decoded, file).has_value(),
                      "invalid settings are not written");
        return 0;
    }
    // Content longer than settings_file_limit is exempt, because there the loaded settings may
    // differ from the decoded ones.
    fuzz::require(size > settings::settings_file_limit || loaded == *decoded,
                  "a valid file loads as decoded");

    // Encoded, the record reads back the same, through the text and through the file.
    const auto reread = settings::decode_settings(
        nlohmann::json::parse(settings::settings_file_text(*decoded), nullptr, false));
    fuzz::require(reread.has_value() && *reread == *decoded, "settings text round trip");
    fuzz::require(settings::write_settings_file(*decoded, file).has_value(),
                  "valid settings are written");
    fuzz::require(settings::load_settings(file) == *decoded, "settings file round trip");
    return 0;
}
