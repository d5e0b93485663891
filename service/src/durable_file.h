#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace voxlet::service {

// Replaces `path` with `content` so that a crash or power loss leaves either the old file or the
// whole new one: written to a temporary file with `mode`, synced, renamed over the old file, and
// the folder synced so the rename itself is on disk. Answers false when any step fails.
bool write_file_durably(const std::filesystem::path& path, const std::string& content, mode_t mode);

} // namespace voxlet::service
