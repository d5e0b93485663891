/*
 * Turns the command line into Options. Defaults derived from the environment are filled in first
 * and arguments overwrite them from left to right, so the last use of a repeated option wins. The
 * first bad argument ends parsing with a sentence for the user.
 */
#include "options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace voxlet::service {

namespace {

// An empty variable counts as unset. XDG_DATA_HOME=/data gives /data/voxlet-local-service; with
// neither variable set, the path is relative to the working directory.
std::filesystem::path default_data_dir() {
    if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && *data_home) {
        return std::filesystem::path(data_home) / "voxlet-local-service";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local/share/voxlet-local-service";
    }
    return "voxlet-local-service";
}

// Where fetched whisper models live; voxlet-fetch-model puts them in the same place.
std::filesystem::path default_model_dir() {
    if (const char* cache_home = std::getenv("XDG_CACHE_HOME"); cache_home && *cache_home) {
        return std::filesystem::path(cache_home) / "voxlet/models";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".cache/voxlet/models";
    }
    return "voxlet-models";
}

} // namespace

Result<Options> parse_options(int argc, char** argv) {
    Options options;
    options.data_dir = default_data_dir();
    options.transcription.model_dir = default_model_dir();
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // An option given last without its value matches no branch below and ends up as the
        // "incomplete" argument error.
        bool has_value = i + 1 < argc;
        if (argument == "--auto-approve") {
            options.auto_approve = true;
        } else if (argument == "--port" && has_value) {
            std::string_view text = argv[++i];
            unsigned value = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text must be digits: "80x" stops before its end, "-1" and an empty text do
            // not parse as unsigned, and 65536 fails the range check. The cast below therefore
            // loses nothing.
            if (error != std::errc() || end != text.data() + text.size() || value > 65535) {
                return Sentence{"The port must be a number from 0 to 65535."};
            }
            options.port = static_cast<std::uint16_t>(value);
        } else if (argument == "--data-dir" && has_value) {
            options.data_dir = argv[++i];
        } else if (argument == "--transcriber" && has_value) {
            options.transcription.name = argv[++i];
            // An empty name in Options means the best transcriber available, so an explicitly
            // empty one is refused instead of silently choosing that.
            if (options.transcription.name.empty()) {
                return Sentence{
                    "The transcriber must be whisper, pocketsphinx, digest or fixed:TEXT."};
            }
        } else if (argument == "--model" && has_value) {
            options.transcription.model = argv[++i];
            if (options.transcription.model.empty()) {
                return Sentence{"The model must name a whisper model file."};
            }
        } else if (argument == "--threads" && has_value) {
            std::string_view text = argv[++i];
            int value = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The value is signed, so "-2" parses and is then refused by the range check, as 0 and
            // 65 are.
            if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
                value > 64) {
                return Sentence{"The number of threads must be from 1 to 64."};
            }
            options.transcription.threads = value;
        } else {
            return Sentence{"Unknown or incomplete argument " + std::string(argument) + "."};
        }
    }
    return options;
}

} // namespace voxlet::service
