/*
 * Checks where the Linux build keeps its settings and how it registers itself to start at login,
 * using real files in temporary folders. The fixture redirects XDG_CONFIG_HOME, which the path and
 * autostart classes read, and puts it back after each test. Entry text is checked twice: by
 * searching for the exact expected part and by running desktop-file-validate, which therefore has
 * to be installed.
 */
#include "platform/linux/autostart_xdg.h"
#include "platform/linux/paths_xdg.h"
#include "support/test_app.h"

#include <cstdlib>
#include <fstream>

namespace {

// Points XDG_CONFIG_HOME at a temporary folder for one test.
class XdgConfigHome : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // The value is copied because getenv points into the environment, which the setenv below
        // may change.
        if (old != nullptr) {
            m_old = old;
        }
        ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    }
    void TearDown() override {
        // An empty optional means the variable was not set at all, which differs from set but
        // empty, so it is removed rather than set to an empty string.
        if (m_old) {
            ::setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }
    // Each test gets a new fixture object and with it a new folder, so no entry is left over from
    // another test.
    voxlet::testing::TempFolder folder;

private:
    std::optional<std::string> m_old;
};

TEST_F(XdgConfigHome, SettingsFolderIsNamedAfterTheIdentifier) {
    voxlet::platform::XdgPaths paths;
    EXPECT_EQ(*paths.settings_folder(), folder.path() / "com.voxlet.desktop");
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
    // The XDG rules accept absolute paths only, so a relative value is ignored and the folder
    // falls back to .config.
    const auto fallback = paths.settings_folder();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->filename(), "com.voxlet.desktop");
    EXPECT_EQ(fallback->parent_path().filename(), ".config");
}

TEST_F(XdgConfigHome, LoginEntryRegistersValidatesAndUnregisters) {
    auto autostart = voxlet::platform::XdgAutostart::create();
    ASSERT_TRUE(autostart);
    // The doubled ending is intended: the identifier itself ends in .desktop, and the file type
    // adds its own.
    EXPECT_EQ(autostart->entry_path(), folder.path() / "autostart" / "com.voxlet.desktop.desktop");
    EXPECT_FALSE(*autostart->is_registered());
    ASSERT_TRUE(autostart->register_at_login());
    EXPECT_TRUE(*autostart->is_registered());

    std::ifstream entry(autostart->entry_path());
    const std::string text(std::istreambuf_iterator<char>(entry), {});
    // The space before and the line break after show that the option is a separate argument and
    // the last one on its line.
    EXPECT_NE(text.find(" --autostart\n"), std::string::npos);
    // The single quotes keep the shell from splitting or expanding the path.
    const std::string validate = "desktop-file-validate '" + autostart->entry_path().string() + "'";
    EXPECT_EQ(std::system(validate.c_str()), 0) << text;

    ASSERT_TRUE(autostart->unregister_at_login());
    EXPECT_FALSE(*autostart->is_registered());
    EXPECT_TRUE(autostart->unregister_at_login()) << "unregistering twice is fine";
}

// A space only needs the quotes, and a percent sign is doubled because it starts a field code in
// Exec. A dollar sign is escaped twice: $ becomes \$ for the quotes, then \\$ for the string
// value, which the C++ literal writes with four backslashes.
TEST(AutostartEntry, ProgramPathsWithSpecialCharactersAreQuoted) {
    voxlet::testing::TempFolder folder;
    const auto entry = folder.path() / "voxlet.desktop";
    const struct {
        std::string program;
        std::string exec;
    } cases[] = {
        {"/plain/voxlet", "Exec=/plain/voxlet --autostart\n"},
        {"/opt/My Apps/voxlet", "Exec=\"/opt/My Apps/voxlet\" --autostart\n"},
        {"/opt/100%/vox$let", "Exec=\"/opt/100%%/vox\\\\$let\" --autostart\n"},
        // A backslash is escaped for the quotes and then again for the key's string value.
        {"/opt/back\\slash/voxlet", "Exec=\"/opt/back\\\\\\\\slash/voxlet\" --autostart\n"},
        {"/opt/\"quoted\"/vox`let`",
         "Exec=\"/opt/\\\\\"quoted\\\\\"/vox\\\\`let\\\\`\" --autostart\n"},
    };
    for (const auto& c : cases) {
        const auto text = voxlet::platform::autostart_entry_text(c.program);
        ASSERT_TRUE(text) << c.program;
        EXPECT_NE(text->find(c.exec), std::string::npos) << *text;
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the validator reads it; trunc removes the previous case.
        std::ofstream(entry, std::ios::trunc) << *text;
        const std::string validate = "desktop-file-validate '" + entry.string() + "'";
        EXPECT_EQ(std::system(validate.c_str()), 0) << c.program;
    }
}

// A line break in the path would end the Exec line and start a key of the path's choosing.
TEST_F(XdgConfigHome, APathWithALineBreakIsRefusedAndNothingIsWritten) {
    for (const std::string program : {"/opt/evil\nHidden=true/voxlet", "/opt/tab\t/voxlet"}) {
        EXPECT_FALSE(voxlet::platform::autostart_entry_text(program)) << program;
        // The program and the entry's place are given directly here, where create() finds them
        // itself, so a path with control characters can be tried without such a program existing.
        voxlet::platform::XdgAutostart autostart(program,
                                                 folder.path() / "autostart" / "entry.desktop");
        const auto registered = autostart.register_at_login();
        ASSERT_FALSE(registered);
        EXPECT_EQ(registered.error().text(),
                  "Voxlet cannot start at login from a folder whose name has a line break or "
                  "another control character.");
        // The text is refused before the file is opened, so not even an empty entry is left
        // behind.
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "autostart" / "entry.desktop"));
    }
}

} // namespace
