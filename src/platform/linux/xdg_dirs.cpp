/*
 * Picks the settings folder from XDG_CONFIG_HOME, then HOME, then the user's password database
 * entry, without checking that it exists.
 */
#include "platform/linux/xdg_dirs.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace voxlet::platform {

Result<std::filesystem::path> xdg_config_home() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr) {
        std::filesystem::path path(config);
        if (path.is_absolute()) {
            return path;
        }
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        // Reached when HOME is unset or empty. A relative HOME skips this lookup and fails below.
        const passwd* entry = ::getpwuid(::getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr || *home == '\0' || !std::filesystem::path(home).is_absolute()) {
        return fail("Could not find the settings folder.");
    }
    return std::filesystem::path(home) / ".config";
}

} // namespace voxlet::platform
