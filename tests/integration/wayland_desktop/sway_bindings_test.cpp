// The real program on a wlroots desktop, the way its README tells a sway user to set it up: sway's
// bindings run `voxlet --start` on the key press and `voxlet --stop` on its release, the program
// (signed in at the local service through the Secret Service, recording the PulseAudio test
// microphone) types the transcript into the native Wayland window that had the focus. Runs under
// scripts/peers/with-sway, with-keyring and with-pulseaudio (see CMakeLists.txt).
#include "auth/credential.h"
#include "held_keys.h"
#include "local_service.h"
#include "platform/linux/credentials_libsecret.h"
#include "service_sign_in.h"
#include "wayland_session.h"

#include <csignal>
#include <cstdlib>

namespace voxlet::testing {
namespace {

using boost::beast::http::verb;

// The running program, started like a login would: hidden, in a process group of its own so its
// web engine's processes end with it.
class RunningVoxlet {
public:
    RunningVoxlet() {
        std::string binary = VOXLET_BINARY;
        std::string hidden = "--autostart";
        char* argv[] = {binary.data(), hidden.data(), nullptr};
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&m_pid, VOXLET_BINARY, nullptr, &attributes, argv, environ) != 0) {
            m_pid = -1;
        }
        posix_spawnattr_destroy(&attributes);
    }
    ~RunningVoxlet() {
        if (m_pid > 0) {
            kill(-m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            eventually([this] { return kill(-m_pid, 0) != 0; }, std::chrono::seconds(10));
            kill(-m_pid, SIGKILL);
        }
    }
    RunningVoxlet(const RunningVoxlet&) = delete;
    RunningVoxlet& operator=(const RunningVoxlet&) = delete;
    bool alive() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid = -1;
};

class SwayBindings : public ::testing::Test {
protected:
    SwayBindings() {
        const auto session = sign_in_at(service.base_url(), service.ca_file());
        platform::SecretServiceCredentialStore store;
        const auto stored = store.write(
            service.base_url(),
            auth::encode_credential({session.client_id, session.refresh_token}).value());
        EXPECT_TRUE(stored) << "the Secret Service took no sign-in";
        setenv("VOXLET_API_BASE_URL", service.base_url().c_str(), 1);
        setenv("VOXLET_SITE_URL", service.base_url().c_str(), 1);
        setenv("VOXLET_EXTRA_CA_FILE", service.ca_file().c_str(), 1);
        const char* config = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        const auto folder = (config != nullptr ? std::filesystem::path(config)
                                               : std::filesystem::path(home) / ".config") /
                            "com.voxlet.desktop";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "preferences.json") << R"({"output": "insert", "sounds": false})";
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
    RunningVoxlet voxlet;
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
