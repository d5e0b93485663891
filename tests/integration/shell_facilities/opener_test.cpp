/*
 * Lets GioOpener start small shell scripts on a private desktop and reads back the files in which
 * they note their argument and environment. The order of the steps matters: the XDG variables are
 * set before GIO is first used, the web engine's variables are prepared before the opener receives
 * their names, and the handler files exist before an address is opened. wait_for_file() bridges
 * the time between a successful open and the script's output.
 */
#include "platform/linux/opener_gio.h"
#include "platform/linux/web_context_gtk.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

void write_file(const std::filesystem::path& path, const std::string& text, bool executable) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is complete before
    // the script can be run.
    std::ofstream(path, std::ios::trunc) << text;
    if (executable) {
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
}

// Opens the file afresh on each try and treats a missing file or an empty first line as not
// written yet. After ten seconds it returns an empty string, which fails the caller's comparison.
std::string wait_for_file(const std::filesystem::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file(path);
        std::string line;
        if (file && std::getline(file, line) && !line.empty()) {
            return line;
        }
        std::this_thread::sleep_for(20ms);
    }
    return {};
}

} // namespace

// GIO reads the desktop's handlers once per process, so one test sets up the private desktop
// and checks both outcomes. The programs it starts do not inherit what the program set for its
// own web engine, but do inherit the rest of its environment.
TEST(GioOpener, OpensWithTheDesktopsHandlerAndReportsWhenThereIsNone) {
    voxlet::testing::TempFolder desktop;
    const auto data = desktop.path() / "data";
    const auto config = desktop.path() / "config";
    const auto bin = desktop.path() / "bin";
    const auto opened = desktop.path() / "opened.txt";
    const auto sound = desktop.path() / "sound.txt";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // A folder that does not exist hides the handlers installed on the machine.
    setenv("XDG_DATA_DIRS", (desktop.path() / "none").c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (desktop.path() / "none").c_str(), 1);
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);

    // Cleared first, so a value from the outer environment cannot affect the result.
    unsetenv("JSC_useJIT");
    setenv("VOXLET_TEST_INHERITED", "yes", 1);
    const auto engine_variables = voxlet::platform::prepare_web_engine_environment();
    ASSERT_NE(std::find(engine_variables.begin(), engine_variables.end(), "JSC_useJIT"),
              engine_variables.end());
    const auto environment = desktop.path() / "environment.txt";
    // ${NAME-unset} prints "unset" only if the variable is missing. "unset yes" therefore means
    // that the engine's variable was withheld and the other one passed on.
    const std::string record_environment =
        "echo \"${JSC_useJIT-unset} ${VOXLET_TEST_INHERITED-unset}\" > '" + environment.string() +
        "'\n";
    // The environment is written before the address, so once the address can be read the other
    // file is there too.
    write_file(bin / "record-uri",
               "#!/bin/sh\n" + record_environment + "echo \"$1\" > '" + opened.string() + "'\n",
               true);
    // %u is replaced by the address, which the script receives as $1.
    write_file(data / "applications" / "test-browser.desktop",
               "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" +
                   (bin / "record-uri").string() + " %u\nMimeType=x-scheme-handler/voxlettest;\n",
               false);
    write_file(config / "mimeapps.list",
               "[Default Applications]\nx-scheme-handler/voxlettest=test-browser.desktop\n", false);

    voxlet::platform::GioOpener opener(engine_variables);
    ASSERT_TRUE(opener.open("voxlettest://site.example.test/pricing"));
    EXPECT_EQ(wait_for_file(opened), "voxlettest://site.example.test/pricing");
    EXPECT_EQ(wait_for_file(environment), "unset yes");

    const auto missing = opener.open("voxlet-nothing-handles-this:page");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "No program could open the address.");

    // The sound settings: the first known program on the PATH.
    const auto none = opener.open_microphone_settings();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "No sound settings were found on this desktop.");
    // Without this the last check could read the line left by the first script.
    std::filesystem::remove(environment);
    write_file(bin / "pavucontrol",
               "#!/bin/sh\n" + record_environment + "echo \"$*\" > '" + sound.string() + "'\n",
               true);
    // The same opener failed a moment ago, so it has to look for the program at each call.
    ASSERT_TRUE(opener.open_microphone_settings());
    EXPECT_EQ(wait_for_file(sound), "--tab=4");
    EXPECT_EQ(wait_for_file(environment), "unset yes");
}
