// `voxlet --toggle` from a shell: the real program, signed in at the local service through the
// Secret Service, records the PulseAudio test microphone. Runs under scripts/peers/with-xvfb,
// with-keyring and with-pulseaudio (see CMakeLists.txt).
#include "auth/credential.h"
#include "local_service.h"
#include "platform/linux/credentials_libsecret.h"
#include "service_sign_in.h"
#include "x11_session.h"

#include <csignal>
#include <cstdlib>

namespace voxlet::testing {
namespace {

using boost::beast::http::verb;

// Runs `voxlet ARGS` to its end; answers its exit status and what it printed on stderr.
std::pair<int, std::string> launch(const std::string& arguments) {
    const std::string errors = std::filesystem::temp_directory_path() / "voxlet-launch-stderr";
    const int status =
        std::system((std::string(VOXLET_BINARY) + " " + arguments + " 2>" + errors).c_str());
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

// The running program, started like a login would.
class RunningVoxlet {
public:
    explicit RunningVoxlet(const std::vector<std::string>& arguments) {
        std::vector<std::string> all{VOXLET_BINARY};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : all) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        // A process group of its own, so its web engine's processes end with it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&m_pid, VOXLET_BINARY, nullptr, &attributes, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawnattr_destroy(&attributes);
    }
    ~RunningVoxlet() {
        if (m_pid > 0) {
            kill(-m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            // The helpers may take a moment; the folders they write to are removed after us.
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

class CommandLine : public ::testing::Test {
protected:
    CommandLine() {
        const auto session = sign_in_at(service.base_url(), service.ca_file());
        platform::SecretServiceCredentialStore store;
        const auto stored = store.write(
            service.base_url(),
            auth::encode_credential({session.client_id, session.refresh_token}).value());
        EXPECT_TRUE(stored) << "the Secret Service took no sign-in";
        setenv("VOXLET_API_BASE_URL", service.base_url().c_str(), 1);
        setenv("VOXLET_SITE_URL", service.base_url().c_str(), 1);
        setenv("VOXLET_EXTRA_CA_FILE", service.ca_file().c_str(), 1);
        // Results wait in the overlay for a manual copy, so a later start has a refusal to give.
        const char* config = std::getenv("XDG_CONFIG_HOME");
        const auto folder =
            std::filesystem::path(config != nullptr ? config : "/tmp") / "com.voxlet.desktop";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "preferences.json") << R"({"output": "manual", "sounds": false})";
    }
    // The program has brought the sign-in back and read the allowance.
    bool signed_in() { return !service.requests_to("/desktop/quota").empty(); }
    nlohmann::json dictations() { return service.control(verb::get, "/control/dictations"); }
    bool finished(const nlohmann::json& dictation) {
        return dictation["audio"]["finish_received"] == true && dictation["audio"]["bytes"] > 0;
    }

    LocalService service{"fixed:hello"};
};

TEST_F(CommandLine, ToggleTwiceFromAShellRunsOneDictation) {
    RunningVoxlet voxlet({});
    ASSERT_TRUE(eventually([&] { return signed_in(); }, std::chrono::seconds(30)));

    const auto [first, first_errors] = launch("--toggle");
    EXPECT_EQ(first, 0) << first_errors;
    EXPECT_EQ(first_errors, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const auto [second, second_errors] = launch("--toggle");
    EXPECT_EQ(second, 0) << second_errors;

    ASSERT_TRUE(eventually([&] { return dictations().size() == 1 && finished(dictations()[0]); },
                           std::chrono::seconds(20)))
        << dictations().dump();
    EXPECT_TRUE(voxlet.alive());

    // The result waits for a manual copy, so a start is refused, and the shell hears why.
    const auto [refused, refusal] = launch("--start");
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(refusal, "Copy or close the current result before starting another dictation.\n");
    EXPECT_EQ(dictations().size(), 1U);
    EXPECT_EQ(launch("--stop").first, 0) << "nothing to stop is no failure";
}

TEST_F(CommandLine, ToggleStartsVoxletWhenItIsNotRunning) {
    RunningVoxlet voxlet({"--toggle"}); // the first launch starts hidden and then records
    ASSERT_TRUE(eventually([&] { return dictations().size() == 1; }, std::chrono::seconds(30)))
        << "the first launch started no dictation";
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_EQ(launch("--toggle").first, 0);
    EXPECT_TRUE(eventually([&] { return finished(dictations()[0]); }, std::chrono::seconds(20)))
        << dictations().dump();
}

} // namespace
} // namespace voxlet::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // with-keyring hides the display of the with-xvfb around it; it comes back here.
    if (const char* display = std::getenv("VOXLET_TEST_DISPLAY")) {
        setenv("DISPLAY", display, 1);
    }
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr,
                     "These tests need an X server: run them under scripts/peers/with-xvfb.\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
