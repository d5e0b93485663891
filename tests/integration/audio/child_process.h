/*
 * Starts helper programs for tests, either in the background as an object that ends the program
 * when destroyed, or as a shell command that is waited for and whose output is returned.
 */
#pragma once

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace voxlet::testing {

// A helper program started by a test and ended with it, optionally with its output on a pipe.
class ChildProcess {
public:
    enum class Output { Inherit, Pipe };

    ChildProcess(const std::vector<std::string>& arguments, Output output) {
        std::vector<char*> argv;
        // The pointers refer to the caller's strings, which outlive the spawn call. The list must
        // not be empty, as its first entry names the program.
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pipe_ends[2] = {-1, -1};
        if (output == Output::Pipe) {
            if (pipe(pipe_ends) != 0) {
                throw std::runtime_error("pipe failed");
            }
            // These actions run in the child in this order: the write end becomes standard output,
            // then both original descriptors are closed.
            posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
            posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
        }
        const int spawned = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (output == Output::Pipe) {
            // While the parent held a write end, read_some would never see the end of the output.
            close(pipe_ends[1]);
            m_output = pipe_ends[0];
        }
        if (spawned != 0) {
            throw std::runtime_error("could not start " + arguments.front());
        }
    }
    ~ChildProcess() {
        // Waits for the child after the signal, so no zombie remains; a child that ignored SIGTERM
        // would block here.
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        if (m_output >= 0) {
            close(m_output);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads up to `size` bytes of the child's output; 0 at its end.
    std::size_t read_some(void* buffer, std::size_t size) {
        const auto got = ::read(m_output, buffer, size);
        // A read error counts as the end too.
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

private:
    pid_t m_pid = -1;
    int m_output = -1;
};

// Runs a shell command of the test's own making and returns its output; throws when it fails.
inline std::string command_output(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("could not run " + command);
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    if (pclose(pipe) != 0) {
        throw std::runtime_error("command failed: " + command);
    }
    // Trims the end, so a printed module index "27\n" can be used in the next command as "27".
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) {
        output.pop_back();
    }
    return output;
}

} // namespace voxlet::testing
