#include "settings/settings_file.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace voxlet::settings {

namespace fs = std::filesystem;

Settings load_settings(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    std::stringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        return {};
    }
    const auto value = nlohmann::json::parse(text.str(), nullptr, false);
    if (value.is_discarded()) {
        return {};
    }
    auto decoded = decode_settings(value);
    if (!decoded || validate_settings(*decoded)) {
        return {};
    }
    return *decoded;
}

namespace {

// Writes all of `text` to `path` and forces it to the disk before returning.
bool write_durably(const fs::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    std::size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Makes the rename itself survive a power cut.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

Status write_settings_file(const Settings& settings, const fs::path& path) {
    if (auto invalid = validate_settings(settings)) {
        return *invalid;
    }
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) {
        return fail("Could not create the settings folder.");
    }
    fs::path temporary = path;
    temporary.replace_extension("tmp");
    if (!write_durably(temporary, settings_file_text(settings))) {
        return fail("Could not save settings.");
    }
    fs::rename(temporary, path, error);
    if (error) {
        return fail("Could not save settings.");
    }
    sync_folder(path.parent_path());
    return {};
}

} // namespace voxlet::settings
