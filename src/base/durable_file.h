#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace voxlet {

// Replaces `path` with `text` in one step: the text goes to `temporary` beside it (created for the
// owner only), is flushed to the disk and renamed over `path`, and the folder is flushed too, so a
// crash or power cut leaves either the old or the new content, never a partial file. False on any
// failure; the old file then stays as it was.
bool replace_file_durably(const std::filesystem::path& path, const std::filesystem::path& temporary,
                          std::string_view text);

// Removes the file at `path`, also when it is marked read-only (which on Windows would keep it);
// true when it is gone or was never there.
bool remove_file(const std::filesystem::path& path);

// The whole content of a file of at most `limit` bytes; none when it is missing, unreadable or
// larger, so a stray huge file is never read into memory.
std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t limit);

} // namespace voxlet
