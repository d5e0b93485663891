/*
 * Connects tests to a running local service. The constructor starts the process and keeps the
 * addresses and the token it announced. The control helpers all go through control(), which adds
 * that token and hands the request to https(), which supplies the base URL and the CA file for
 * https_request(). The two free functions use none of this state: one speaks plain TCP to a
 * loopback port, the other reads a secret through the secret-tool command.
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
#include <cstdio>
#include <fstream>
#include <sstream>

namespace voxlet::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

LocalService::LocalService(const std::string& transcriber) {
    const ServiceInfo info = start_local_service(transcriber, m_process);
    m_log_file = info.log_file;
    m_base_url = info.base_url;
    m_ca_file = info.ca_file;
    m_control_token = info.control_token;
    m_port = static_cast<std::uint16_t>(std::stoi(m_base_url.substr(m_base_url.rfind(':') + 1)));
}

LocalService::~LocalService() {
    stop_local_service(m_process);
}

// Reads the file afresh on each call, so a test can call it again to see later lines. A file that
// can't be opened gives an empty string.
std::string LocalService::log_text() const {
    std::ifstream file(m_log_file);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

HttpReply LocalService::https(http::verb method, const std::string& target, const std::string& body,
                              const std::string& bearer) {
    return https_request(m_base_url, m_ca_file, method, target, body, bearer);
}

nlohmann::json LocalService::control(http::verb method, const std::string& path,
                                     const nlohmann::json& body) {
    // A null body has to become an empty string here, because dump() would turn it into the text
    // "null" and send that.
    const auto reply =
        https(method, path, body.is_null() ? std::string() : body.dump(), m_control_token);
    EXPECT_EQ(reply.status, 200U) << path << ": " << reply.body;
    // The status check above doesn't end the call, so a reply that isn't JSON can get this far.
    // With exceptions turned off, parse() answers a discarded value instead of throwing.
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

std::vector<nlohmann::json> LocalService::requests_to(const std::string& path,
                                                      const std::string& method) {
    std::vector<nlohmann::json> found;
    for (const auto& entry : control(http::verb::get, "/control/requests")) {
        // An entry without a path or method counts as having an empty one. An empty `method`
        // argument matches every entry for the path.
        if (entry.value("path", "") == path &&
            (method.empty() || entry.value("method", "") == method)) {
            found.push_back(entry);
        }
    }
    return found;
}

std::string raw_exchange(std::uint16_t port, const std::string& bytes, int limit_seconds) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(limit_seconds));
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    // With no bytes to send, the call just connects and listens to what the peer says.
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
        // Appended before the error is looked at, so bytes already received are kept. The peer's
        // close also arrives as an error, which makes this the normal way out of the loop.
        received.append(chunk.data(), size);
        if (error) {
            return received;
        }
    }
}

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
