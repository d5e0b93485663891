#include "base/durable_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace voxlet {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class DurableFile : public ::testing::Test {
protected:
    DurableFile()
        : folder(fs::temp_directory_path() /
                 ("voxlet-durable-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(folder);
    }
    ~DurableFile() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    static void put(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path folder;
    fs::path file = folder / "preferences.json";
    fs::path temporary = folder / "preferences.tmp";
};

TEST_F(DurableFile, ReplacesTheWholeFileAndLeavesNoTemporary) {
    // Both marked read-only, which Windows, unlike POSIX, would hold against a replace.
    put(file, "an older and much longer content");
    fs::permissions(file, fs::perms::owner_read);
    // A temporary left by a crash, longer than the new text: nothing of it may survive.
    put(temporary, "left over by a crash, longer than the new text");
    fs::permissions(temporary, fs::perms::owner_read);
    // Bytes as they are: no line-end translation, nothing cut at a zero byte.
    const auto text = "new\r\n\0text"s;
    ASSERT_TRUE(replace_file_durably(file, temporary, text));
    EXPECT_EQ(read_small_file(file, 1024), text);
    EXPECT_FALSE(fs::exists(temporary));
#ifndef _WIN32
    // On Windows the user's own folder's access list is what keeps the file private.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
#endif
}

TEST_F(DurableFile, AFailedWriteLeavesTheOldFile) {
    put(file, "old");
    EXPECT_FALSE(replace_file_durably(file, folder / "missing" / "preferences.tmp", "new"));
    EXPECT_EQ(read_small_file(file, 1024), "old");
}

TEST_F(DurableFile, RemovesAReadOnlyFileAndAMissingOneIsNoFailure) {
    put(file, "pending");
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_TRUE(remove_file(file));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(remove_file(file));
}

TEST_F(DurableFile, ReadsOnlyExistingFilesUpToTheLimit) {
    put(file, std::string(10, 'x'));
    EXPECT_EQ(read_small_file(file, 10), std::string(10, 'x'));
    EXPECT_EQ(read_small_file(file, 9), std::nullopt);
    EXPECT_EQ(read_small_file(folder / "missing.json", 10), std::nullopt);
    EXPECT_EQ(read_small_file(folder, 10), std::nullopt) << "a folder is not a file";
}

} // namespace
} // namespace voxlet
