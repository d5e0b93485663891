#pragma once

#include "net/tls_connect.h"

#include <boost/beast/websocket/stream.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace voxlet::net {

// A WebSocket over TLS. Its executor is the one it was opened with, which runs one handler at a
// time; its steps are bounded by their callers (net::SocketDeadline, or a watchdog that drops it).
using WssStream = boost::beast::websocket::stream<TlsSocket>;

struct WebSocketRequest {
    Origin origin;
    std::string target; // path and query
    std::vector<std::pair<std::string, std::string>> headers;
};

// Connects, completes the TLS handshake and the WebSocket opening handshake (adding `headers`,
// asking for no subprotocol) before `deadline`, for a caller running on `executor`, a strand or a
// single thread. A failure is an error code (boost::beast::error::timeout when the deadline
// passed).
boost::asio::awaitable<boost::system::result<std::shared_ptr<WssStream>>>
open_websocket(boost::asio::any_io_executor executor, boost::asio::ssl::context& tls,
               WebSocketRequest request, Clock::time_point deadline);

// Closes the connection under the stream without a closing handshake; pending operations end
// with an error. On the stream's executor.
void drop_websocket(WssStream& stream);

} // namespace voxlet::net
