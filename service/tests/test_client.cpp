/*
 * Gives tests a blocking HTTP and WebSocket client over TLS, built from coroutines that run drives
 * to completion on the client's io_context. Each HTTP call opens its own connection, verifies the
 * service's certificate and closes afterwards, while open_stream hands out an AudioSocket that
 * keeps its connection across calls. Network failures come back as values in the reply or message;
 * control calls and unexpected stream addresses throw instead. Sockets share the client's
 * io_context, so the client must outlive them and calls must not overlap.
 */
#include "test_client.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace voxlet::service::test {

namespace {

namespace websocket = beast::websocket;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;
// Makes each awaited operation return its error code as the first tuple element instead of
// throwing, so a refused or broken connection can be examined by the test.
constexpr auto as_values = asio::as_tuple(asio::use_awaitable);

// Runs one coroutine to its end and returns its value, or rethrows what it threw. A finished run
// leaves the io_context stopped, so without the restart the second call would return at once and
// the future would never become ready.
template <class T> T run(asio::io_context& io, asio::awaitable<T> task) {
    auto result = asio::co_spawn(io, std::move(task), asio::use_future);
    io.restart();
    io.run();
    return result.get();
}

asio::awaitable<boost::system::error_code> connect(TlsStream& stream, unsigned short port,
                                                   std::chrono::milliseconds timeout) {
    // This sets one deadline for everything that follows on the stream until it is set again. In
    // an HTTP exchange it therefore covers connecting, the handshake, the request and the whole
    // reply together.
    stream.next_layer().expires_after(timeout);
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    auto [connect_error] = co_await stream.next_layer().async_connect(endpoint, as_values);
    if (connect_error) {
        co_return connect_error;
    }
    // Both settings must precede the handshake. The certificate has to chain to the loaded
    // authority and also name 127.0.0.1.
    stream.set_verify_mode(asio::ssl::verify_peer);
    stream.set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
    auto [handshake_error] =
        co_await stream.async_handshake(asio::ssl::stream_base::client, as_values);
    co_return handshake_error;
}

// Makes one request on a fresh connection. An early failure returns with the error set and
// head_received still at its initial value, so callers can tell no answer from a broken one.
asio::awaitable<HttpReply> exchange(asio::ssl::context& tls, unsigned short port, HttpCall call) {
    HttpReply reply;
    TlsStream stream(co_await asio::this_coro::executor, tls);
    if ((reply.error = co_await connect(stream, port, call.timeout))) {
        co_return reply;
    }
    http::request<http::string_body> request{call.method, call.target, 11};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    request.set(http::field::accept, "*/*");
    if (!call.bearer.empty()) {
        request.set(http::field::authorization, "Bearer " + call.bearer);
    }
    if (call.json) {
        request.set(http::field::content_type, "application/json");
        request.body() = call.json->dump();
    }
    // Asks the service to close after answering, as the connection is never reused.
    request.keep_alive(false);
    // Derives Content-Length from the body, so it has to come after the body is set.
    request.prepare_payload();
    auto [write_error, written] = co_await http::async_write(stream, request, as_values);
    if ((reply.error = write_error)) {
        co_return reply;
    }
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Raises the parser's default limit to 64 MiB, or 67108864 bytes, so larger replies are not
    // cut off with an error.
    parser.body_limit(64 * 1024 * 1024);
    // The header is read separately so that status and headers survive even if the body then
    // breaks off.
    auto [head_error, head_size] =
        co_await http::async_read_header(stream, buffer, parser, as_values);
    if ((reply.error = head_error)) {
        co_return reply;
    }
    reply.head_received = true;
    reply.status = parser.get().result_int();
    for (const auto& field : parser.get()) {
        std::string name(field.name_string());
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Names are lower-cased for lookup, so "Location" is found as "location". If a header
        // repeats, the last value wins.
        reply.headers[name] = std::string(field.value());
    }
    // Must continue with the same buffer and parser, because the header read may already have
    // taken in part of the body.
    auto [body_error, body_size] = co_await http::async_read(stream, buffer, parser, as_values);
    reply.error = body_error;
    reply.body = parser.get().body();
    co_return reply;
}

// Sends the bytes untouched and collects what comes back until the connection ends or the deadline
// passes. A failed connection gives an empty string.
asio::awaitable<std::string> raw_exchange(asio::ssl::context& tls, unsigned short port,
                                          std::string bytes, std::chrono::milliseconds timeout) {
    TlsStream stream(co_await asio::this_coro::executor, tls);
    if (co_await connect(stream, port, timeout)) {
        co_return std::string();
    }
    // The write result is ignored because the service may refuse and close before taking all the
    // bytes; its answer may still be readable.
    co_await asio::async_write(stream, asio::buffer(bytes), as_values);
    std::string received;
    char chunk[4096];
    for (;;) {
        auto [error, size] = co_await stream.async_read_some(asio::buffer(chunk), as_values);
        // Appending before the error check keeps bytes that arrive together with the end of the
        // stream.
        received.append(chunk, size);
        if (error) {
            co_return received;
        }
    }
}

asio::awaitable<std::unique_ptr<AudioSocket::Socket>>
open_socket(asio::ssl::context& tls, unsigned short port, std::string target, std::string bearer,
            unsigned* refusal_status) {
    // Held by pointer so that the open stream can be handed over to an AudioSocket without being
    // moved itself.
    auto socket = std::make_unique<AudioSocket::Socket>(co_await asio::this_coro::executor, tls);
    if (co_await connect(socket->next_layer(), port, 10s)) {
        co_return nullptr;
    }
    // Adds the token to the upgrade request. An empty one sends no Authorization header at all,
    // which differs from sending a wrong token.
    socket->set_option(
        websocket::stream_base::decorator([bearer](websocket::request_type& request) {
            if (!bearer.empty()) {
                request.set(http::field::authorization, "Bearer " + bearer);
            }
        }));
    // Receives the HTTP answer to the upgrade, from which a refusal's status is taken. If TCP or
    // TLS already failed, the caller's status is left unchanged.
    websocket::response_type response;
    auto [error] = co_await socket->async_handshake(response, "127.0.0.1:" + std::to_string(port),
                                                    target, as_values);
    if (error) {
        if (refusal_status) {
            *refusal_status = response.result_int();
        }
        co_return nullptr;
    }
    co_return socket;
}

} // namespace

// Waits for one whole message. The lambda takes parameters instead of captures because a coroutine
// copies its parameters into its own frame, while captures stay in the lambda object. The
// references stay valid since run blocks until the end.
StreamMessage AudioSocket::read(std::chrono::milliseconds timeout) {
    return run(
        m_io,
        [](Socket& socket, std::chrono::milliseconds limit) -> asio::awaitable<StreamMessage> {
            // Replaces the deadline left from connecting or the previous call. When it passes, the
            // stream closes its socket, so a timed-out read also ends the connection.
            beast::get_lowest_layer(socket).expires_after(limit);
            beast::flat_buffer buffer;
            StreamMessage message;
            auto [error, size] = co_await socket.async_read(buffer, as_values);
            message.error = error;
            message.text = socket.got_text();
            message.data = beast::buffers_to_string(buffer.data());
            co_return message;
        }(*m_socket, timeout));
}

boost::system::error_code AudioSocket::send_binary(const std::string& bytes) {
    return run(
        m_io,
        [](Socket& socket, const std::string& data) -> asio::awaitable<boost::system::error_code> {
            beast::get_lowest_layer(socket).expires_after(10s);
            // The frame type is a lasting setting of the socket, so both send methods set it
            // before writing.
            socket.binary(true);
            auto [error, size] = co_await socket.async_write(asio::buffer(data), as_values);
            co_return error;
        }(*m_socket, bytes));
}

boost::system::error_code AudioSocket::send_text(const std::string& text) {
    return run(
        m_io,
        [](Socket& socket, const std::string& data) -> asio::awaitable<boost::system::error_code> {
            beast::get_lowest_layer(socket).expires_after(10s);
            socket.text(true);
            auto [error, size] = co_await socket.async_write(asio::buffer(data), as_values);
            co_return error;
        }(*m_socket, text));
}

// Finishes once the ping is written and does not wait for the pong, which is handled during a
// later read.
boost::system::error_code AudioSocket::ping() {
    return run(m_io, [](Socket& socket) -> asio::awaitable<boost::system::error_code> {
        beast::get_lowest_layer(socket).expires_after(10s);
        auto [error] = co_await socket.async_ping({}, as_values);
        co_return error;
    }(*m_socket));
}

TestClient::TestClient(const ServiceProcess& service)
    : m_service(service), m_tls(asio::ssl::context::tls_client) {
    // No system authorities are loaded, so connections succeed only if the service's certificate
    // chains to this file. The service must have started already, since its start line supplies
    // the path.
    m_tls.load_verify_file(service.ca_file());
}

HttpReply TestClient::send(const HttpCall& call) {
    return run(m_io, exchange(m_tls, m_service.port(), call));
}

HttpReply TestClient::get(const std::string& target, const std::string& bearer) {
    return send({http::verb::get, target, std::nullopt, bearer});
}

HttpReply TestClient::post(const std::string& target, const nlohmann::json& body,
                           const std::string& bearer) {
    return send({http::verb::post, target, body, bearer});
}

nlohmann::json TestClient::control(http::verb method, const std::string& path,
                                   const nlohmann::json& body) {
    // Control calls carry the service's own control token, not a signed-in user's.
    HttpCall call{method, path, std::nullopt, m_service.control_token()};
    if (!body.is_null()) {
        call.json = body;
    }
    HttpReply reply = send(call);
    // Throws because a failed control call leaves the test without its intended setup; any status
    // but 200 counts as failure.
    if (reply.error || reply.status != 200) {
        throw std::runtime_error("Control call " + path + " failed: " + reply.body);
    }
    return reply.json();
}

std::string TestClient::send_raw(const std::string& bytes, std::chrono::milliseconds timeout) {
    return run(m_io, raw_exchange(m_tls, m_service.port(), bytes, timeout));
}

std::unique_ptr<AudioSocket> TestClient::open_stream(const std::string& stream_url,
                                                     const std::string& bearer,
                                                     unsigned* refusal_status) {
    const std::string prefix = "wss://127.0.0.1:" + std::to_string(m_service.port());
    if (!stream_url.starts_with(prefix)) {
        throw std::runtime_error("Unexpected stream address " + stream_url);
    }
    auto socket = run(m_io, open_socket(m_tls, m_service.port(), stream_url.substr(prefix.size()),
                                        bearer, refusal_status));
    // A refused or failed stream gives null, with refusal_status filled in only if the upgrade
    // itself failed.
    return socket ? std::make_unique<AudioSocket>(m_io, std::move(socket)) : nullptr;
}

} // namespace voxlet::service::test
