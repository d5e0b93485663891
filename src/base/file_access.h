#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The few file operations whose durable or private form each operating system spells its own way
// (file_access_posix.cpp, file_access_windows.cpp). Handles never reach a child process.
namespace voxlet::file_access {

// Creates `path` or empties it, for its owner alone, writes `text` and flushes it to the disk
// before closing. A link in place of `path` is not followed. False on any failure.
bool write_private_and_flush(const std::filesystem::path& path, std::string_view text);

// Renames `from` over `to` in one step and flushes the rename itself to the disk.
bool rename_over_durably(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes `path`, also when it is marked read-only; true when it is gone or was never there.
bool remove_file(const std::filesystem::path& path);

// The content of `path` while it is at most `limit` bytes; none when it is missing, unreadable or
// larger.
std::optional<std::string> read_up_to(const std::filesystem::path& path, std::size_t limit);

} // namespace voxlet::file_access
