/*
 * Starts the peer program with posix_spawnp, its input fed by a pipe and its output sent to a
 * file, and ends it in the destructor. The process id and the pipe's write end are kept from one
 * to the other.
 */
#include "peer_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace voxlet::testing {

PeerProcess::PeerProcess(const std::vector<std::string>& arguments,
                         const std::filesystem::path& output) {
    std::vector<std::string> words{VOXLET_TLS_PEER_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int input[2] = {-1, -1};
    // Close-on-exec keeps the pipe's own descriptors out of the peer; the copy made on its
    // standard input stays open.
    if (pipe2(input, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    m_input = input[1];
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in order, so errors follow standard output into the file opened just
    // before.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    if (spawned != 0) {
        // The destructor does not run when the constructor throws.
        close(input[1]);
        throw std::runtime_error("could not start " + words[0]);
    }
    m_process = pid;
}

PeerProcess::~PeerProcess() {
    const auto pid = static_cast<pid_t>(m_process);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(static_cast<int>(m_input));
}

} // namespace voxlet::testing
