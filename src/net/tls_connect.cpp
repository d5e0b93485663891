/*
 * Opens TLS connections in one sequence, resolve, connect and handshake, with a single deadline
 * over all of it. Both public functions run connect_on and differ in the stream type and in
 * whether the connection gets its own strand. Network and TLS failures come back as error codes in
 * the result.
 */
#include "net/tls_connect.h"

#include "base/as_values.h"
#include "net/socket_deadline.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <openssl/ssl.h>

namespace voxlet::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

tcp::socket& socket_of(beast::tcp_stream& stream) {
    return stream.socket();
}

tcp::socket& socket_of(tcp::socket& socket) {
    return socket;
}

// Runs on `executor`, the connection's own, so the resolve, the steps and their deadline never
// race.
template <class Stream>
asio::awaitable<boost::system::result<std::unique_ptr<Stream>>>
connect_on(asio::any_io_executor executor, asio::ssl::context& tls, Origin origin,
           Clock::time_point deadline) {
    tcp::resolver resolver(executor);
    asio::steady_timer limit(executor, deadline);
    // There is no socket to close yet, so the lookup races a timer and the loser is cancelled.
    // Index 1 means the timer finished first; a failed lookup still gives index 0, with its error
    // in the tuple.
    auto resolved =
        co_await (resolver.async_resolve(origin.host, std::to_string(origin.port), as_values) ||
                  limit.async_wait(as_values));
    if (resolved.index() == 1) {
        co_return boost::system::error_code(beast::error::timeout);
    }
    auto [resolve_error, endpoints] = std::get<0>(std::move(resolved));
    if (resolve_error) {
        co_return resolve_error;
    }

    auto stream = std::make_unique<Stream>(executor, tls);
    // SNI carries host names only, so an address skips it. It travels in the client's first
    // handshake message, hence before the handshake.
    if (!origin.host_is_address() &&
        SSL_ctrl(stream->native_handle(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                 const_cast<char*>(origin.host.c_str())) != 1) {
        co_return boost::system::error_code(static_cast<int>(::ERR_get_error()),
                                            asio::error::get_ssl_category());
    }
    stream->set_verify_callback(asio::ssl::host_name_verification(origin.host));

    auto& socket = socket_of(beast::get_lowest_layer(*stream));
    // Declared after the stream so that it is destroyed first: its timer refers to the socket
    // inside the stream.
    const SocketDeadline bound(socket, deadline);
    auto [connect_error, endpoint] = co_await asio::async_connect(socket, endpoints, as_values);
    if (!connect_error) {
        auto [handshake_error] =
            co_await stream->async_handshake(asio::ssl::stream_base::client, as_values);
        connect_error = handshake_error;
    }
    // Tested before connect_error, since the closed socket shows up there as an ordinary abort. It
    // also catches a deadline that fires just after a successful handshake, when no error is set.
    if (bound.passed()) {
        co_return boost::system::error_code(beast::error::timeout);
    }
    if (connect_error) {
        co_return connect_error;
    }
    co_return std::move(stream);
}

} // namespace

asio::awaitable<boost::system::result<std::unique_ptr<TlsStream>>>
connect_tls(asio::any_io_executor executor, asio::ssl::context& tls, const Origin& origin,
            Clock::time_point deadline) {
    const asio::any_io_executor strand = asio::make_strand(executor);
    // Spawned on the strand so that every step runs there, while the caller resumes on its own
    // executor.
    co_return co_await asio::co_spawn(strand, connect_on<TlsStream>(strand, tls, origin, deadline),
                                      asio::use_awaitable);
}

asio::awaitable<boost::system::result<std::unique_ptr<TlsSocket>>>
connect_tls_socket(asio::any_io_executor executor, asio::ssl::context& tls, const Origin& origin,
                   Clock::time_point deadline) {
    co_return co_await connect_on<TlsSocket>(std::move(executor), tls, origin, deadline);
}

} // namespace voxlet::net
