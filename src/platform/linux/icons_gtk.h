#pragma once

#include "base/result.h"

#include <filesystem>

namespace voxlet::platform {

// Makes the embedded application icons the default icon of every window.
Status install_default_window_icon();

// Writes the embedded tray icon as `<folder>/<name>.png` for the notification area, which reads
// icons from files; returns the file.
Result<std::filesystem::path> write_tray_icon(const std::filesystem::path& folder,
                                              const std::string& name);

} // namespace voxlet::platform
