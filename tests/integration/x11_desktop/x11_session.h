#pragma once

// Helpers for tests that run against a real X server (scripts/peers/with-xvfb): GTK's main loop
// on a thread of its own, shell commands, and a real X client to type into.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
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

// GTK's main loop, the program's user-interface thread, on a thread of its own.
class GtkThread {
public:
    GtkThread() {
        std::promise<bool> started;
        auto ready = started.get_future();
        m_thread = std::thread([&started] {
            gdk_set_allowed_backends("x11");
            const bool ok = gtk_init_check(nullptr, nullptr) != FALSE;
            started.set_value(ok);
            if (ok) {
                gtk_main();
            }
        });
        m_running = ready.get();
    }
    ~GtkThread() {
        if (m_running) {
            g_idle_add(
                +[](gpointer) -> gboolean {
                    gtk_main_quit();
                    return G_SOURCE_REMOVE;
                },
                nullptr);
        }
        m_thread.join();
    }
    GtkThread(const GtkThread&) = delete;
    GtkThread& operator=(const GtkThread&) = delete;
    bool running() const { return m_running; }

private:
    std::thread m_thread;
    bool m_running = false;
};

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

// Gives the keyboard focus to an X window and waits until it has it.
inline void focus_window(unsigned long window) {
    shell("xdotool windowfocus --sync " + std::to_string(window));
}

// The CLIPBOARD selection as another X client reads it.
inline std::string clipboard_as_others_see_it() {
    return shell("timeout 5 xclip -o -selection clipboard");
}

// A real X client to type into: a GTK window with one text view (voxlet_text_target) that
// reports its whole text through a file. `keymap_delay` makes it handle every keymap change
// that late, as a busy program would.
class TextTarget {
public:
    explicit TextTarget(const std::filesystem::path& binary,
                        std::chrono::milliseconds keymap_delay = std::chrono::milliseconds(0)) {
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
        const std::string program = binary.string();
        const std::string file = m_file.string();
        const std::string delay = std::to_string(keymap_delay.count());
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()),
                        const_cast<char*>(delay.c_str()), nullptr};
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // The window's id, once it is on screen.
        std::string line;
        pollfd wait{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && poll(&wait, 1, 15000) > 0) {
            std::array<char, 64> chunk{};
            const auto got = read(out[0], chunk.data(), chunk.size());
            if (got <= 0) {
                break;
            }
            line.append(chunk.data(), static_cast<std::size_t>(got));
        }
        close(out[0]);
        if (line.find('\n') == std::string::npos) {
            ADD_FAILURE() << "the text target did not come up";
            return;
        }
        m_window = std::stoul(line);
    }
    ~TextTarget() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    TextTarget(const TextTarget&) = delete;
    TextTarget& operator=(const TextTarget&) = delete;

    unsigned long window() const { return m_window; }
    void focus() const { focus_window(m_window); }

    std::string text() const {
        std::ifstream in(m_file, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // The text once it equals `expected` or, after `limit`, as it is then.
    std::string text_when(const std::string& expected,
                          std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
        eventually([&] { return text() == expected; }, limit);
        return text();
    }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_file;
    pid_t m_pid = -1;
    unsigned long m_window = 0;
};

} // namespace voxlet::testing
