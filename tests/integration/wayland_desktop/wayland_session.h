#pragma once

// Helpers for tests inside a headless sway session (scripts/peers/with-sway): a native Wayland
// window to type into, swaymsg, and another Wayland client's view of the clipboard.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// Sets the layout of every keyboard of the session; swaymsg answers once sway has applied it.
inline void keyboard_layout(const std::string& layout) {
    ASSERT_EQ(std::system(("swaymsg -q input '*' xkb_layout " + layout).c_str()), 0) << layout;
}

// The clipboard as another Wayland client reads it.
inline std::string clipboard_as_wayland_clients_see_it() {
    return shell("timeout 5 wl-paste --no-newline");
}

// A native Wayland GTK window with one text view (voxlet_wayland_text_target) that reports its
// whole text through a file and each keyboard focus it gets on its standard output.
class WaylandTextTarget {
public:
    explicit WaylandTextTarget(const std::filesystem::path& binary) {
        char pattern[] = "/tmp/voxlet-wayland-target.XXXXXX";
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
        const std::string program = binary.string();
        const std::string file = m_file.string();
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()),
                        nullptr};
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            m_pid = -1;
            ADD_FAILURE() << "the text target did not start";
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        m_output = out[0];
    }
    ~WaylandTextTarget() {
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
    WaylandTextTarget(const WaylandTextTarget&) = delete;
    WaylandTextTarget& operator=(const WaylandTextTarget&) = delete;

    // Waits for the window's next report that it has the keyboard focus.
    bool focused(std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (const auto end = m_lines.find('\n'); end != std::string::npos) {
                const std::string line = m_lines.substr(0, end);
                m_lines.erase(0, end + 1);
                if (line == "focused") {
                    return true;
                }
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd wait{m_output, POLLIN, 0};
            if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            std::array<char, 256> chunk{};
            const auto got = read(m_output, chunk.data(), chunk.size());
            if (got <= 0) {
                return false;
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
