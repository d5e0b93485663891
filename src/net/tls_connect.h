#pragma once

#include "net/https_origin.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/system/result.hpp>

#include <chrono>
#include <memory>

namespace voxlet::net {

using Clock = std::chrono::steady_clock;

// A TLS connection over TCP. Its executor is a strand of its own, so the connection can be used
// from any worker thread, one operation at a time.
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// A TLS connection over a bare TCP socket, for a caller that bounds each step itself
// (net::SocketDeadline): no timer layer and no strand of its own under every read and write. The
// service's WebSocket stream wraps one of these in boost::beast::websocket::stream.
using TlsSocket = boost::beast::ssl_stream<boost::asio::ip::tcp::socket>;

// Resolves the host, connects and completes the TLS handshake before `deadline`: SNI for host
// names, and the certificate verified against the trusted roots and the host name or address.
// A failure is an error code (boost::beast::error::timeout when the deadline passed).
boost::asio::awaitable<boost::system::result<std::unique_ptr<TlsStream>>>
connect_tls(boost::asio::any_io_executor executor, boost::asio::ssl::context& tls,
            const Origin& origin, Clock::time_point deadline);

// The same, for a caller running on `executor`, which must run one handler at a time (a strand,
// or a single thread): the connection's executor is that one itself.
boost::asio::awaitable<boost::system::result<std::unique_ptr<TlsSocket>>>
connect_tls_socket(boost::asio::any_io_executor executor, boost::asio::ssl::context& tls,
                   const Origin& origin, Clock::time_point deadline);

} // namespace voxlet::net
