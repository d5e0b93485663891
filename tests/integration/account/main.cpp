#include "account_fixture.h"
#include "auth/login_listener.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace voxlet::testing {

std::set<std::string>& seen_secrets() {
    static std::set<std::string> secrets;
    return secrets;
}

namespace {

// Null except between SetUp and TearDown of the environment; service() dereferences it unchecked,
// so it may be called only in that span.
LocalService* g_service = nullptr;

// Captures everything this process writes to its standard output and error, and at the end
// checks it, the service's log and the service's request log for any token the tests saw.
class SecretWatch final : public ::testing::Environment {
public:
    void SetUp() override {
        // Text still buffered from before the redirection would otherwise end up in the capture
        // file.
        std::fflush(stdout);
        std::fflush(stderr);
        char pattern[] = "/tmp/voxlet-account-output.XXXXXX";
        m_capture_fd = mkstemp(pattern);
        m_capture_path = pattern;
        m_saved_out = dup(STDOUT_FILENO);
        m_saved_err = dup(STDERR_FILENO);
        dup2(m_capture_fd, STDOUT_FILENO);
        dup2(m_capture_fd, STDERR_FILENO);
        g_service = new LocalService();
    }

    void TearDown() override {
        const auto requests =
            g_service->control(boost::beast::http::verb::get, "/control/requests").dump();
        const auto service_log = g_service->log_text();
        delete g_service;
        g_service = nullptr;

        std::fflush(stdout);
        std::fflush(stderr);
        dup2(m_saved_out, STDOUT_FILENO);
        dup2(m_saved_err, STDERR_FILENO);
        // Windows removes no file that is still open.
        close(m_capture_fd);
        std::stringstream captured;
        {
            std::ifstream file(m_capture_path);
            captured << file.rdbuf();
        }
        std::cout << captured.str() << std::flush;
        std::filesystem::remove(m_capture_path);

        std::cout << "[ secrets  ] checked " << seen_secrets().size()
                  << " tokens against the output, the service log and its request log\n";
        for (const auto& secret : seen_secrets()) {
            EXPECT_EQ(captured.str().find(secret), std::string::npos) << "a token was printed";
            EXPECT_EQ(service_log.find(secret), std::string::npos) << "a token was logged";
            EXPECT_EQ(requests.find(secret), std::string::npos) << "a token was recorded";
        }
    }

private:
    int m_capture_fd = -1;
    int m_saved_out = -1;
    int m_saved_err = -1;
    std::string m_capture_path;
};

} // namespace

LocalService& service() {
    return *g_service;
}

} // namespace voxlet::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new voxlet::testing::SecretWatch());
    // The sign-in listener asks who is calling, as the program does where the system can tell.
    const auto connection_owners = voxlet::testing::listener_connection_owners();
    voxlet::auth::set_connection_owners(connection_owners.get());
    const int status = RUN_ALL_TESTS();
    voxlet::auth::set_connection_owners(nullptr);
    return status;
}
