// The real program on a wlroots desktop as it comes (sway's own default configuration, plus an
// output), set up the way its README tells a sway user: sway's bindings run `voxlet --start` on
// the key press and `voxlet --stop` on its release, the program (signed in at the local service
// through the Secret Service, recording the PulseAudio test microphone) shows its overlay at the
// bottom of the output without taking the focus, and types the transcript into the native Wayland
// window that had the focus. Runs under scripts/peers/with-sway, with-keyring and with-pulseaudio
// (see CMakeLists.txt).
#include "held_keys.h"
#include "support/running_program.h"
#include "wayland_session.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <regex>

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
}

// The name of the window sway has given the keyboard focus; empty when none.
std::string focused_window_name() {
    const auto tree = nlohmann::json::parse(shell("swaymsg -t get_tree"), nullptr, false);
    std::vector<const nlohmann::json*> nodes{&tree};
    while (!nodes.empty()) {
        const auto* node = nodes.back();
        nodes.pop_back();
        if (node->value("focused", false)) {
            return node->value("name", "");
        }
        for (const char* children : {"nodes", "floating_nodes"}) {
            if (node->contains(children)) {
                for (const auto& child : (*node)[children]) {
                    nodes.push_back(&child);
                }
            }
        }
    }
    return "";
}

// Where the overlay is on the screen (x, y, width, height), as XWayland knows it; none while it
// is not shown.
std::optional<std::array<int, 4>> overlay_geometry() {
    const auto info = shell("xwininfo -name 'Voxlet recording' 2>/dev/null");
    if (info.find("IsViewable") == std::string::npos) {
        return std::nullopt;
    }
    std::array<int, 4> geometry{};
    const char* names[] = {"Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"};
    for (std::size_t i = 0; i < geometry.size(); ++i) {
        std::smatch match;
        if (!std::regex_search(info, match, std::regex(std::string(names[i]) + ":\\s+(-?\\d+)"))) {
            return std::nullopt;
        }
        geometry[i] = std::stoi(match[1]);
    }
    return geometry;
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

    const std::string target_name = "Voxlet Wayland test target";
    ASSERT_EQ(focused_window_name(), target_name);

    keys.press(key_left_meta);
    keys.press(key_d);
    const bool recording = eventually(
        [&] {
            const auto all = dictations();
            return all.size() == 1 && all[0]["audio"]["bytes"].get<int>() > 32000;
        },
        std::chrono::seconds(30));
    // The overlay is shown at the bottom centre of the 1280x800 output, 32 pixels above its edge,
    // and the focus has stayed where the text goes.
    const auto overlay = overlay_geometry();
    EXPECT_EQ(overlay, (std::array<int, 4>{(1280 - 360) / 2, 800 - 76 - 32, 360, 76}));
    EXPECT_EQ(focused_window_name(), target_name) << "the overlay took the focus";
    EXPECT_EQ(std::system("grim " VOXLET_ARTIFACTS "/sway-bindings-recording.png"), 0);
    keys.release(key_d);
    keys.release(key_left_meta);
    ASSERT_TRUE(recording) << "no dictation recorded a second of audio: " << dictations().dump();

    const std::string transcript = "Gr\xC3\xBC\xC3\x9F"
                                   "e aus Wayland \xE2\x82\xAC";
    EXPECT_EQ(target.text_when(transcript, std::chrono::seconds(30)), transcript)
        << dictations().dump();
    // The desktop as a person sees it once the overlay has gone, kept for a look.
    EXPECT_TRUE(eventually([] { return !overlay_geometry(); }, std::chrono::seconds(15)))
        << "the overlay stayed";
    EXPECT_EQ(focused_window_name(), target_name);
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
