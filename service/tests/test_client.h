#pragma once

#include "service_process.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/verb.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace voxlet::service::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using namespace std::chrono_literals;

struct HttpReply {
    boost::system::error_code error; // set when the whole reply did not arrive
    bool head_received = false;
    unsigned status = 0;
    std::map<std::string, std::string> headers; // lower-case names
    std::string body;

    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

struct HttpCall {
    HttpCall(http::verb method, std::string target, std::optional<nlohmann::json> json = {},
             std::string bearer = {}, std::chrono::milliseconds timeout = 10s)
        : method(method), target(std::move(target)), json(std::move(json)),
          bearer(std::move(bearer)), timeout(timeout) {}

    http::verb method;
    std::string target;
    std::optional<nlohmann::json> json;
    std::string bearer;
    std::chrono::milliseconds timeout = 10s;
};

struct StreamMessage {
    boost::system::error_code error;
    bool text = false;
    std::string data;
};

// One dictation's audio WebSocket, verified against the service's certificate authority.
class AudioSocket {
public:
    using Socket = beast::websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
    AudioSocket(asio::io_context& io, std::unique_ptr<Socket> socket)
        : m_io(io), m_socket(std::move(socket)) {}

    StreamMessage read(std::chrono::milliseconds timeout = 10s);
    boost::system::error_code send_binary(const std::string& bytes);
    boost::system::error_code send_text(const std::string& text);
    boost::system::error_code ping();

private:
    asio::io_context& m_io;
    std::unique_ptr<Socket> m_socket;
};

// A small HTTPS and WebSocket client for the local service, one connection per request.
class TestClient {
public:
    explicit TestClient(const ServiceProcess& service);

    HttpReply send(const HttpCall& call);
    HttpReply get(const std::string& target, const std::string& bearer = {});
    HttpReply post(const std::string& target, const nlohmann::json& body,
                   const std::string& bearer = {});
    // A control API call that must succeed; answers its JSON.
    nlohmann::json control(http::verb method, const std::string& path,
                           const nlohmann::json& body = nullptr);
    // Writes `bytes` over TLS and collects whatever comes back until the service closes.
    std::string send_raw(const std::string& bytes, std::chrono::milliseconds timeout = 10s);
    // Opens the audio stream; on a refused handshake answers none and the refusal's status.
    std::unique_ptr<AudioSocket> open_stream(const std::string& stream_url,
                                             const std::string& bearer,
                                             unsigned* refusal_status = nullptr);

private:
    const ServiceProcess& m_service;
    asio::io_context m_io;
    asio::ssl::context m_tls;
};

} // namespace voxlet::service::test
