/*
 * Turns the command line into an Options value, starting from defaults and letting each recognised
 * argument overwrite its field. The default data folder comes from the environment, with a
 * relative path as the last resort. Parsing stops at the first bad argument; a repeated option
 * keeps its last value.
 */
#include "options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace voxlet::service {

namespace {

// A variable that is set but empty counts as unset, since joining onto an empty path would give a
// relative folder.
std::filesystem::path default_data_dir() {
    if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && *data_home) {
        return std::filesystem::path(data_home) / "voxlet-local-service";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local/share/voxlet-local-service";
    }
    return "voxlet-local-service";
}

} // namespace

Result<Options> parse_options(int argc, char** argv) {
    Options options;
    options.data_dir = default_data_dir();
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // An option without a value fails its own branch and reaches the final error, so a
        // trailing `--port` is reported as incomplete.
        bool has_value = i + 1 < argc;
        if (argument == "--auto-approve") {
            options.auto_approve = true;
        } else if (argument == "--port" && has_value) {
            std::string_view text = argv[++i];
            unsigned value = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The `end` test refuses "80x", where only "80" was read. "65536" fits in `unsigned`
            // and is refused here, before the cast could wrap it to 0.
            if (error != std::errc() || end != text.data() + text.size() || value > 65535) {
                return Sentence{"The port must be a number from 0 to 65535."};
            }
            options.port = static_cast<std::uint16_t>(value);
        } else if (argument == "--data-dir" && has_value) {
            options.data_dir = argv[++i];
        } else if (argument == "--transcriber" && has_value) {
            options.transcriber = argv[++i];
            // An empty string in Options means the best one available, so an explicitly empty
            // value is refused.
            if (options.transcriber.empty()) {
                return Sentence{"The transcriber must be pocketsphinx, digest or fixed:TEXT."};
            }
        } else {
            return Sentence{"Unknown or incomplete argument " + std::string(argument) + "."};
        }
    }
    return options;
}

} // namespace voxlet::service
