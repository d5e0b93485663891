/*
 * Runs the local service as a child process for tests and talks to it over HTTPS. The constructor
 * forks the binary, reads one line of JSON from its standard output and keeps the address, CA file
 * and control token that later calls depend on. The control helpers all pass through `control`,
 * which adds that token and hands over to `https`. Two free functions work without the service
 * object: one exchanges raw bytes with a loopback port, the other reads a stored secret through a
 * command-line tool.
 */
#include "local_service.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace voxlet::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

LocalService::LocalService(const std::string& transcriber) {
    char pattern[] = "/tmp/voxlet-account-service.XXXXXX";
    m_folder = mkdtemp(pattern);
    int out[2];
    if (pipe(out) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string binary = VOXLET_LOCAL_SERVICE_BIN;
    const std::string data = (m_folder / "data").string();
    const auto log = (m_folder / "service.log").string();
    std::vector<std::string> args{binary,           "--port",        "0",        "--data-dir", data,
                                  "--auto-approve", "--transcriber", transcriber};
    // execv takes mutable char pointers ended by a null. They point into `args`, which must stay
    // unchanged until the child has used them.
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        // The service ends with this process, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], STDOUT_FILENO);
        const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(log_fd, STDERR_FILENO);
        close(out[0]);
        execv(binary.c_str(), argv.data());
        // Reached only when execv fails. `_exit` skips the exit handlers and stream buffers copied
        // from the test process; the parent then finds the pipe ended without a line and throws.
        _exit(127);
    }
    // The parent's copy of the write end has to go, or fgets would never see the end of the pipe
    // if the child died without printing.
    close(out[1]);
    if (m_pid < 0) {
        close(out[0]);
        throw std::runtime_error("could not start " + binary);
    }
    FILE* stream = fdopen(out[0], "r");
    std::array<char, 4096> line{};
    // Blocks until the service prints a line or its end of the pipe closes. The JSON must fit in
    // 4095 characters on that one line to be parsed whole.
    if (fgets(line.data(), static_cast<int>(line.size()), stream) == nullptr) {
        fclose(stream);
        throw std::runtime_error("the local service printed nothing");
    }
    fclose(stream);
    const auto info = nlohmann::json::parse(line.data());
    m_base_url = info["base_url"].get<std::string>();
    m_ca_file = info["ca_file"].get<std::string>();
    m_control_token = info["control_token"].get<std::string>();
    // The port is what follows the last colon, so an address ending in ":43117" gives 43117;
    // searching from the end passes over the colon after the scheme.
    m_port = static_cast<std::uint16_t>(std::stoi(m_base_url.substr(m_base_url.rfind(':') + 1)));
}

LocalService::~LocalService() {
    // The guard keeps kill from receiving -1, which would address every process the user may
    // signal. Waiting for the exit leaves no zombie, and the service has stopped using its folder
    // before that is removed.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::string LocalService::log_text() const {
    std::ifstream file(m_folder / "service.log");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

HttpReply LocalService::https(http::verb method, const std::string& target, const std::string& body,
                              const std::string& bearer) {
    return https_request(m_base_url, m_ca_file, method, target, body, bearer);
}

// A null `body`, the default, is sent as no body at all, not as the JSON text "null". Any status
// but 200 is recorded as a test failure, yet the call still returns; a reply that is not JSON
// comes back as a discarded value instead of throwing.
nlohmann::json LocalService::control(http::verb method, const std::string& path,
                                     const nlohmann::json& body) {
    const auto reply =
        https(method, path, body.is_null() ? std::string() : body.dump(), m_control_token);
    EXPECT_EQ(reply.status, 200U) << path << ": " << reply.body;
    return nlohmann::json::parse(reply.body, nullptr, false);
}

void LocalService::reset() {
    control(http::verb::post, "/control/reset");
    control(http::verb::post, "/control/clear");
}

void LocalService::add_fault(const nlohmann::json& fault) {
    control(http::verb::post, "/control/http-faults", fault);
}

void LocalService::set_switches(const nlohmann::json& switches) {
    control(http::verb::post, "/control/switches", switches);
}

// Filters the returned list here and keeps its order. Both comparisons are exact, an empty
// `method` accepts any, and an entry lacking a field is treated as having an empty one.
std::vector<nlohmann::json> LocalService::requests_to(const std::string& path,
                                                      const std::string& method) {
    std::vector<nlohmann::json> found;
    for (const auto& entry : control(http::verb::get, "/control/requests")) {
        if (entry.value("path", "") == path &&
            (method.empty() || entry.value("method", "") == method)) {
            found.push_back(entry);
        }
    }
    return found;
}

// With empty `bytes` it only listens. The peer's close is the normal end of the loop, but any
// other read error also ends it and returns what has arrived so far; a failed connect or write
// throws instead.
std::string raw_exchange(std::uint16_t port, const std::string& bytes, int limit_seconds) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(limit_seconds));
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    if (!bytes.empty()) {
        stream.expires_after(std::chrono::seconds(limit_seconds));
        asio::write(stream, asio::buffer(bytes));
    }
    std::string received;
    std::array<char, 4096> chunk{};
    for (;;) {
        beast::error_code error;
        stream.expires_after(std::chrono::seconds(limit_seconds));
        const auto size = stream.read_some(asio::buffer(chunk), error);
        // Appended before the error is looked at, so that bytes delivered with the last read are
        // kept.
        received.append(chunk.data(), size);
        if (error) {
            return received;
        }
    }
}

// The exit status is not examined, so an empty answer can mean no entry or a lookup that could not
// run. The output is returned as printed, with nothing trimmed.
std::string stored_secret() {
    FILE* pipe =
        popen("secret-tool lookup service com.voxlet.desktop account account 2>/dev/null", "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string text;
    std::array<char, 4096> chunk{};
    while (const auto size = fread(chunk.data(), 1, chunk.size(), pipe)) {
        text.append(chunk.data(), size);
    }
    pclose(pipe);
    return text;
}

} // namespace voxlet::testing
