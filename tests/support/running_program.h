#pragma once

// The real program as a person runs it, for tests that drive it from outside: signed in at the
// local service through the Secret Service, with its preferences file, started like a login would.

#include "auth/credential.h"
#include "local_service.h"
#include "platform/linux/credentials_libsecret.h"
#include "service_sign_in.h"
#include "support/desktop_session.h"

#include <cstdlib>
#include <string_view>

namespace voxlet::testing {

// Signs in at `service`, keeps the sign-in where the program looks for it, points the program at
// the service and writes its preferences file.
inline void prepare_signed_in_program(const LocalService& service, std::string_view preferences) {
    const auto session = sign_in_at(service.base_url(), service.ca_file());
    platform::SecretServiceCredentialStore store;
    const auto stored =
        store.write(service.base_url(),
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
    std::ofstream(folder / "preferences.json") << preferences;
}

// The running program, in a process group of its own so its web engine's processes end with it.
class RunningVoxlet {
public:
    explicit RunningVoxlet(const std::vector<std::string>& arguments) {
        std::vector<std::string> all{VOXLET_BINARY};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& argument : all) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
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

} // namespace voxlet::testing
