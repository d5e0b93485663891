#pragma once

#include "base/result.h"
#include "domain/settings.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace voxlet::settings {

inline constexpr std::string_view settings_file_name = "preferences.json";
inline constexpr std::string_view settings_temporary_file_name = "preferences.tmp";
// A settings file is a few hundred bytes; anything beyond this is not one.
inline constexpr std::size_t settings_file_limit = std::size_t{64} * 1024;

// The stored settings, or the defaults when the file is missing, unreadable, malformed or invalid.
// Never reports anything and never rewrites the file.
Settings load_settings(const std::filesystem::path& path);

// Validates, then replaces the file durably through "preferences.tmp" beside it, so a crash or
// power cut leaves either the old or the new settings, never an empty file. The file is readable
// by its owner only.
Status write_settings_file(const Settings& settings, const std::filesystem::path& path);

} // namespace voxlet::settings
