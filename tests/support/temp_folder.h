/*
 * Gives a test its own randomly named directory under the system's temporary path and deletes it
 * with its contents on destruction.
 */
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace voxlet::testing {

// A temporary folder removed with the test.
class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() /
                 ("voxlet-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ignored;
        // A test may have taken away rights on the folder, and without them its entries could not
        // be removed.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace voxlet::testing
