/*
 * Runs the service binary as a child process and gives a test what it needs to connect. Both
 * constructors settle the data folder and then call start, which forks, waits for one line of JSON
 * on the child's standard output and fills the address, port and control token from it. Requests
 * can therefore be sent once a constructor has returned. The destructor ends the child before it
 * deletes a folder the object made itself.
 */
#include "service_process.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef VOXLET_SERVICE_BINARY
#error "VOXLET_SERVICE_BINARY must name the service binary"
#endif

namespace voxlet::service::test {

namespace {

constexpr auto start_deadline = std::chrono::seconds(20);

// Polls before each one-byte read, so a child that stays silent cannot hold the test past the
// deadline.
std::string read_first_line(int fd) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + start_deadline;
    char c = 0;
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            throw std::runtime_error("The service printed no start line in time.");
        }
        pollfd ready{fd, POLLIN, 0};
        // A timeout and an interrupted poll both come back here; the loop then recomputes the time
        // left and throws when none remains.
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        // End of file arrives when the child has ended, including the exit with 127 after a failed
        // execv, because the parent closed its own write end.
        if (::read(fd, &c, 1) != 1) {
            throw std::runtime_error("The service exited before printing its start line.");
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
}

} // namespace

ServiceProcess::ServiceProcess(std::vector<std::string> arguments) {
    char pattern[] = "/tmp/voxlet-service-test-XXXXXX";
    if (!::mkdtemp(pattern)) {
        throw std::runtime_error("Could not make a data folder.");
    }
    m_data_dir = pattern;
    m_owns_data_dir = true;
    start(std::move(arguments));
}

ServiceProcess::ServiceProcess(const std::filesystem::path& data_dir,
                               std::vector<std::string> arguments)
    : m_data_dir(data_dir) {
    start(std::move(arguments));
}

void ServiceProcess::start(std::vector<std::string> arguments) {
    std::vector<std::string> command{VOXLET_SERVICE_BINARY, "--port", "0", "--data-dir",
                                     m_data_dir.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    int out[2];
    if (::pipe(out) != 0) {
        throw std::runtime_error("Could not make a pipe.");
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        for (auto& part : command) {
            argv.push_back(part.data());
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    try {
        line = read_first_line(out[0]);
    } catch (...) {
        ::close(out[0]);
        throw;
    }
    ::close(out[0]);
    auto started = nlohmann::json::parse(line);
    m_base_url = started.at("base_url").get<std::string>();
    m_ca_file = started.at("ca_file").get<std::string>();
    m_control_token = started.at("control_token").get<std::string>();
    // Takes the digits after the last colon: a base_url ending in ":45123" gives 45123.
    m_port = static_cast<unsigned short>(std::stoi(m_base_url.substr(m_base_url.rfind(':') + 1)));
    m_start_line = std::move(started);
}

bool ServiceProcess::running() {
    int status = 0;
    // waitpid answers 0 while the child runs. The call that finds it ended reaps it, and later
    // calls get -1, which is false too.
    return m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == 0;
}

ServiceProcess::~ServiceProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        // Waiting for the exit, not only signalling, keeps two services from overlapping when a
        // test restarts on the same folder.
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (m_owns_data_dir) {
        std::error_code ignored;
        std::filesystem::remove_all(m_data_dir, ignored);
    }
}

} // namespace voxlet::service::test
