/*
 * Forwards durable replacement, removal and size-limited reading of files to the functions in
 * file_access.
 */
#include "base/durable_file.h"

#include "base/file_access.h"

namespace voxlet {

bool replace_file_durably(const std::filesystem::path& path, const std::filesystem::path& temporary,
                          std::string_view text) {
    // The rename runs only after the write and flush succeeded; otherwise `path` is not touched.
    return file_access::write_private_and_flush(temporary, text) &&
           file_access::rename_over_durably(temporary, path);
}

bool remove_file(const std::filesystem::path& path) {
    return file_access::remove_file(path);
}

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t limit) {
    return file_access::read_up_to(path, limit);
}

} // namespace voxlet
