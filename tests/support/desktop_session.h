#pragma once

// Helpers for tests against a real desktop session (an X server or a Wayland compositor): waiting
// with a deadline, shell commands, and a window of the tests' own that reports what reaches it.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace voxlet::testing {

// Waits for `condition`, checking every 10 ms, for at most `limit`.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Runs a shell command; answers its standard output.
inline std::string shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    std::array<char, 4096> chunk{};
    while (const auto got = fread(chunk.data(), 1, chunk.size(), pipe)) {
        out.append(chunk.data(), got);
    }
    pclose(pipe);
    return out;
}

// A window program of the tests with one text view: it takes the file it keeps its whole text in
// as its first argument and reports its events on its standard output, a line each.
class ReportingWindow {
public:
    ReportingWindow(const std::filesystem::path& binary,
                    const std::vector<std::string>& more_arguments) {
        char pattern[] = "/tmp/voxlet-text-target.XXXXXX";
        m_folder = mkdtemp(pattern);
        m_file = m_folder / "text";
        int out[2];
        if (pipe(out) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> arguments{binary.string(), m_file.string()};
        arguments.insert(arguments.end(), more_arguments.begin(), more_arguments.end());
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
            ADD_FAILURE() << "the text target did not start";
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        m_output = out[0];
    }
    ~ReportingWindow() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0) {
            close(m_output);
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    ReportingWindow(const ReportingWindow&) = delete;
    ReportingWindow& operator=(const ReportingWindow&) = delete;

    // The window's next report; none once `limit` has passed or the window has ended.
    std::optional<std::string> next_line(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (const auto end = m_lines.find('\n'); end != std::string::npos) {
                std::string line = m_lines.substr(0, end);
                m_lines.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd wait{m_output, POLLIN, 0};
            if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            std::array<char, 256> chunk{};
            const auto got = read(m_output, chunk.data(), chunk.size());
            if (got <= 0) {
                return std::nullopt;
            }
            m_lines.append(chunk.data(), static_cast<std::size_t>(got));
        }
    }

    std::string text() const {
        std::ifstream in(m_file, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // The text once it equals `expected` or, after `limit`, as it is then.
    std::string text_when(const std::string& expected,
                          std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        eventually([&] { return text() == expected; }, limit);
        return text();
    }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_file;
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_lines;
};

} // namespace voxlet::testing
