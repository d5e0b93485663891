/*
 * Replaces a file through raw POSIX descriptors, which fsync needs. FileDescriptor closes its
 * descriptor on every way out, and write_all hides partial writes, so write_file_durably can chain
 * its steps and stop at the first failure.
 */
#include "durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voxlet::service {

namespace {

namespace fs = std::filesystem;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now, so a failing close (a late write error) is seen.
    bool close() {
        int fd = m_fd;
        // Forgotten before closing, so the destructor cannot close the same number again after it
        // may have been given to another file.
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool write_all(int fd, const std::string& content) {
    std::size_t written = 0;
    while (written < content.size()) {
        // A write may take only part of the data: if 4 of 10 bytes go out, the next call starts at
        // offset 4 with 6 left.
        ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool write_file_durably(const fs::path& path, const std::string& content, mode_t mode) {
    fs::path temporary = path;
    // Staying in the same folder keeps both names on one file system, which an atomic rename
    // needs.
    temporary += ".tmp";
    std::error_code error;
    {
        FileDescriptor file(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
        // A temporary file left by a crash keeps the mode it was made with; set it again.
        if (file.get() < 0 || ::fchmod(file.get(), mode) != 0 || !write_all(file.get(), content) ||
            ::fsync(file.get()) != 0 || !file.close()) {
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The new content is already in place here, so false means only that the rename may not
    // survive a power loss.
    return directory.get() >= 0 && ::fsync(directory.get()) == 0;
}

} // namespace voxlet::service
