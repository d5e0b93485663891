/*
 * Opens a WebSocket in two stages, the TLS connection and then the upgrade handshake, both held to
 * the same absolute deadline, and can drop one abruptly. If the first stage takes 3 of 10 seconds,
 * the second has 7 left.
 */
#include "net/websocket_client.h"

#include "base/as_values.h"
#include "net/socket_deadline.h"

#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace voxlet::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

asio::awaitable<boost::system::result<std::shared_ptr<WssStream>>>
open_websocket(asio::any_io_executor executor, asio::ssl::context& tls, WebSocketRequest request,
               Clock::time_point deadline) {
    auto connected =
        co_await connect_tls_socket(std::move(executor), tls, request.origin, deadline);
    if (!connected) {
        co_return connected.error();
    }
    auto stream = std::make_shared<WssStream>(std::move(**connected));
    // The caller bounds every later step itself; Beast's own idle timer would close a stream that
    // waits quietly for its result.
    stream->set_option(websocket::stream_base::timeout{
        .handshake_timeout = websocket::stream_base::none(),
        .idle_timeout = websocket::stream_base::none(),
        .keep_alive_pings = false,
    });
    // The decorator runs while the handshake request is being built, so it must be installed
    // before async_handshake. As set() replaces a field, a name listed twice keeps its last value.
    stream->set_option(websocket::stream_base::decorator(
        [headers = std::move(request.headers)](websocket::request_type& handshake) {
            for (const auto& [name, value] : headers) {
                handshake.set(name, value);
            }
        }));
    const SocketDeadline bound(beast::get_lowest_layer(*stream), deadline);
    auto [error] =
        co_await stream->async_handshake(request.origin.host_header(), request.target, as_values);
    // A time-out closes the socket, which ends the handshake with some other error, so this test
    // comes first.
    if (bound.passed()) {
        co_return boost::system::error_code(beast::error::timeout);
    }
    if (error) {
        co_return error;
    }
    co_return stream;
}

void drop_websocket(WssStream& stream) {
    beast::error_code ignored;
    auto& socket = beast::get_lowest_layer(stream);
    // The error-code overloads do not throw, so a socket that is already disconnected or closed
    // does no harm here.
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

} // namespace voxlet::net
