/*
 * Joins the XDG configuration folder and the application identifier into the settings path,
 * without creating or checking that folder here.
 */
#include "platform/linux/paths_xdg.h"

#include "app/app_config.h"
#include "platform/linux/xdg_dirs.h"

namespace voxlet::platform {

Result<std::filesystem::path> XdgPaths::settings_folder() {
    auto config = xdg_config_home();
    if (!config) {
        return fail("Could not find the settings folder.");
    }
    return *config / std::string(app::identifier);
}

} // namespace voxlet::platform
