#pragma once

#include "base/result.h"

#include <filesystem>

namespace voxlet::platform {

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; an error when neither is known.
Result<std::filesystem::path> xdg_config_home();

} // namespace voxlet::platform
