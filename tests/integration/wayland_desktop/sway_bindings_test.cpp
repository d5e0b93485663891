// The real program on a wlroots desktop, the way its README tells a sway user to set it up: sway's
// bindings run `voxlet --start` on the key press and `voxlet --stop` on its release, the program
// (signed in at the local service through the Secret Service, recording the PulseAudio test
// microphone) types the transcript into the native Wayland window that had the focus. Runs under
// scripts/peers/with-sway, with-keyring and with-pulseaudio (see CMakeLists.txt).
#include "held_keys.h"
#include "support/running_program.h"
#include "wayland_session.h"

#include <csignal>
#include <cstdlib>

namespace voxlet::testing {
namespace {

using boost::beast::http::verb;

class SwayBindings : public ::testing::Test {
protected:
    SwayBindings() {
        prepare_signed_in_program(service, R"({"output": "insert", "sounds": false})");
    }
    bool signed_in() { return !service.requests_to("/desktop/quota").empty(); }
    nlohmann::json dictations() { return service.control(verb::get, "/control/dictations"); }

    LocalService service{"fixed:Gr\xC3\xBC\xC3\x9F"
                         "e aus Wayland \xE2\x82\xAC"};
};

// The lines the README gives a sway user, with the program's place and its session's runtime
// folder spelled out: sway's own environment is not the test's.
void bind_the_readme_lines() {
    const std::string voxlet =
        std::string("env XDG_RUNTIME_DIR=") + std::getenv("XDG_RUNTIME_DIR") + " " + VOXLET_BINARY;
    ASSERT_EQ(
        std::system(
            ("swaymsg -q -- bindsym --no-repeat Mod4+d exec '" + voxlet + " --start'").c_str()),
        0);
    ASSERT_EQ(std::system(
                  ("swaymsg -q -- bindsym --release Mod4+d exec '" + voxlet + " --stop'").c_str()),
              0);
    // sway gives a window the focus when it appears, whatever the window asks; the overlay must
    // leave it where the text is going.
    ASSERT_EQ(
        std::system("swaymsg -q -- no_focus '[class=\"Voxlet\" title=\"^Voxlet recording$\"]'"), 0);
}

TEST_F(SwayBindings, HoldingTheBoundKeysTypesTheTranscriptIntoTheNativeWindow) {
    RunningVoxlet voxlet({"--autostart"}); // started hidden, as a login would
    ASSERT_TRUE(eventually([&] { return signed_in(); }, std::chrono::seconds(60)));
    bind_the_readme_lines();
    auto connection = platform::WaylandConnection::create();
    ASSERT_TRUE(connection) << connection.error().text();
    HeldKeys keys(**connection);
    WaylandTextTarget target(VOXLET_WAYLAND_TEXT_TARGET);
    ASSERT_TRUE(target.focused());

    keys.press(key_left_meta);
    keys.press(key_d);
    const bool recording = eventually(
        [&] {
            const auto all = dictations();
            return all.size() == 1 && all[0]["audio"]["bytes"].get<int>() > 32000;
        },
        std::chrono::seconds(30));
    EXPECT_EQ(std::system("grim " VOXLET_ARTIFACTS "/sway-bindings-recording.png"), 0);
    keys.release(key_d);
    keys.release(key_left_meta);
    ASSERT_TRUE(recording) << "no dictation recorded a second of audio: " << dictations().dump();

    const std::string transcript = "Gr\xC3\xBC\xC3\x9F"
                                   "e aus Wayland \xE2\x82\xAC";
    EXPECT_EQ(target.text_when(transcript, std::chrono::seconds(30)), transcript)
        << dictations().dump();
    // The desktop as a person sees it once the overlay has gone, kept for a look.
    EXPECT_TRUE(eventually(
        [] { return shell("swaymsg -t get_tree").find("Voxlet recording") == std::string::npos; },
        std::chrono::seconds(15)))
        << "the overlay stayed";
    EXPECT_EQ(std::system("grim " VOXLET_ARTIFACTS "/sway-bindings-typed.png"), 0);
    EXPECT_EQ(dictations().size(), 1U);
    EXPECT_TRUE(voxlet.alive());
}

} // namespace
} // namespace voxlet::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // with-keyring hides the displays of the with-sway around it; they come back here.
    for (const auto& [hidden, name] :
         {std::pair{"VOXLET_TEST_DISPLAY", "DISPLAY"},
          std::pair{"VOXLET_TEST_WAYLAND_DISPLAY", "WAYLAND_DISPLAY"}}) {
        if (const char* value = std::getenv(hidden)) {
            setenv(name, value, 1);
        }
    }
    if (std::getenv("WAYLAND_DISPLAY") == nullptr || std::getenv("SWAYSOCK") == nullptr) {
        std::fprintf(stderr, "These tests need sway: run them under scripts/peers/with-sway.\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
