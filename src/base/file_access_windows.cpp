#include "base/file_access.h"

#include <algorithm>
#include <memory>
#include <windows.h>

namespace voxlet::file_access {

namespace fs = std::filesystem;

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// A file handle, or none when the file could not be opened. Handles are not inheritable unless
// asked for, so a started child never holds one.
Handle open_file(const fs::path& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    HANDLE handle =
        ::CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return Handle(handle);
}

bool write_all(HANDLE file, std::string_view text) {
    while (!text.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1U << 20U));
        DWORD written = 0;
        if (::WriteFile(file, text.data(), chunk, &written, nullptr) == 0 || written == 0) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

// Windows refuses to delete or replace a file marked read-only, where POSIX asks only the folder.
void clear_read_only(const fs::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
}

} // namespace

// The per-user folders the client writes to (RoamingAppData) carry an access list for the user
// alone, which a new file inherits; nothing wider is granted here.
bool write_private_and_flush(const fs::path& path, std::string_view text) {
    clear_read_only(path);
    Handle file = open_file(path, GENERIC_WRITE, 0, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file) {
        return false;
    }
    const bool written = write_all(file.get(), text) && ::FlushFileBuffers(file.get()) != 0;
    return ::CloseHandle(file.release()) != 0 && written;
}

// MOVEFILE_WRITE_THROUGH returns only once the rename is on the disk, which on NTFS also covers
// what flushing the folder does on POSIX.
bool rename_over_durably(const fs::path& from, const fs::path& to) {
    clear_read_only(to);
    return ::MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool remove_file(const fs::path& path) {
    clear_read_only(path);
    if (::DeleteFileW(path.c_str()) != 0) {
        return true;
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::optional<std::string> read_up_to(const fs::path& path, std::size_t limit) {
    const Handle file =
        open_file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (!file) {
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        DWORD n = 0;
        if (::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) == 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return content;
        }
        if (content.size() + n > limit) {
            return std::nullopt;
        }
        content.append(buffer, n);
    }
}

} // namespace voxlet::file_access
