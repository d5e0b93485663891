#pragma once

#include "base/result.h"
#include "settings/settings.h"

#include <filesystem>

namespace voxlet::settings {

inline constexpr std::string_view settings_file_name = "preferences.json";

// The stored settings, or the defaults when the file is missing, unreadable, malformed or invalid.
// Never reports anything and never rewrites the file.
Settings load_settings(const std::filesystem::path& path);

// Validates, then replaces the file in one step: the text goes to "preferences.tmp" beside it, is
// flushed to disk, and is renamed over the old file, so a crash or power cut leaves either the old
// or the new settings, never an empty file.
Status write_settings_file(const Settings& settings, const std::filesystem::path& path);

} // namespace voxlet::settings
