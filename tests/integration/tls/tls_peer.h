#pragma once

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace voxlet::testing {

// OpenSSL's s_server on a free loopback port, serving `certificate`: it completes handshakes and
// prints whatever a client sends after one, so a test sees whether a request left the client.
class TlsPeer {
public:
    struct Options {
        std::filesystem::path certificate;
        std::filesystem::path key;
        bool only_tls_1_1 = false;
    };

    TlsPeer(const Options& options, const std::filesystem::path& output)
        : m_output(output), m_port(free_port()) {
        std::vector<std::string> arguments{"openssl", "s_server",
                                           "-accept", "127.0.0.1:" + std::to_string(m_port),
                                           "-cert",   options.certificate.string(),
                                           "-key",    options.key.string()};
        if (options.only_tls_1_1) {
            // OpenSSL 3 allows TLS 1.1 only at security level 0.
            arguments.insert(arguments.end(), {"-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0"});
        }
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // s_server ends at the end of its input, so its input stays open while it runs.
        int input[2] = {-1, -1};
        if (pipe2(input, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        m_input = input[1];
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int spawned =
            posix_spawnp(&m_pid, "openssl", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        if (spawned != 0) {
            throw std::runtime_error("could not start openssl s_server");
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (output_text().find("ACCEPT") == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("openssl s_server did not start: " + output_text());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~TlsPeer() {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        close(m_input);
    }
    TlsPeer(const TlsPeer&) = delete;
    TlsPeer& operator=(const TlsPeer&) = delete;

    std::uint16_t port() const { return m_port; }

    // Whether a client sent `text`; s_server prints what it receives with a delay, so this waits
    // for it a few seconds.
    bool received(const std::string& text) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (output_text().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Everything the server printed: its own messages and what clients sent.
    std::string output_text() const {
        std::ifstream in(m_output, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static std::uint16_t free_port() {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            close(probe);
            throw std::runtime_error("no free port");
        }
        close(probe);
        return ntohs(address.sin_port);
    }

    std::filesystem::path m_output;
    std::uint16_t m_port;
    pid_t m_pid = -1;
    int m_input = -1;
};

} // namespace voxlet::testing
