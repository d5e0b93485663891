/*
 * Runs the service binary as a child process and learns from the first line it prints where it
 * listens. Starting gives the child a pipe as standard output and a log file in a new temporary
 * folder as standard error, then blocks until that line, a JSON object, arrives. The process id
 * and the folder are kept in the caller's ServiceProcess, from which stopping ends the child and
 * deletes the folder.
 */
#include "local_service_process.h"

#include <nlohmann/json.hpp>

#include <array>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace voxlet::testing {

ServiceInfo start_local_service(const std::string& transcriber, ServiceProcess& process) {
    char pattern[] = "/tmp/voxlet-account-service.XXXXXX";
    process.folder = mkdtemp(pattern);
    int out[2];
    if (pipe(out) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string binary = VOXLET_LOCAL_SERVICE_BIN;
    const std::string data = (process.folder / "data").string();
    const auto log = process.folder / "service.log";
    // Port 0 lets the system pick a free port; the announced base_url carries the real one.
    std::vector<std::string> args{binary,           "--port",        "0",        "--data-dir", data,
                                  "--auto-approve", "--transcriber", transcriber};
    std::vector<char*> argv;
    // argv points into the strings of `args`, so `args` must stay unchanged until execv.
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The service ends with this process, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], STDOUT_FILENO);
        const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(log_fd, STDERR_FILENO);
        close(out[0]);
        execv(binary.c_str(), argv.data());
        // _exit skips the exit handlers and the buffered output that the child inherited from the
        // test program.
        _exit(127);
    }
    // While the parent held this end open, fgets below would never see end of file if the child
    // died silently.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        throw std::runtime_error("could not start " + binary);
    }
    process.id = pid;
    FILE* stream = fdopen(out[0], "r");
    std::array<char, 4096> line{};
    if (fgets(line.data(), static_cast<int>(line.size()), stream) == nullptr) {
        fclose(stream);
        throw std::runtime_error("the local service printed nothing");
    }
    fclose(stream);
    const auto info = nlohmann::json::parse(line.data());
    return ServiceInfo{
        .base_url = info["base_url"].get<std::string>(),
        .ca_file = info["ca_file"].get<std::string>(),
        .control_token = info["control_token"].get<std::string>(),
        .log_file = log,
    };
}

void stop_local_service(ServiceProcess& process) {
    // The default id of -1 must not reach kill(), where it means every process we may signal.
    // Setting it back afterwards makes a second stop harmless.
    if (process.id > 0) {
        const auto pid = static_cast<pid_t>(process.id);
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        process.id = -1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(process.folder, ignored);
}

} // namespace voxlet::testing
