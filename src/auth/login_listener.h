#pragma once

#include "auth/callback_request.h"
#include "base/result.h"
#include "platform/connection_owners.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <functional>
#include <string>

namespace voxlet::auth {

// Whether an accepted connection may be served: only programs of the signed-in user's own
// account may deliver the callback.
using PeerCheck = std::function<bool(const boost::asio::ip::tcp::socket& connection)>;

// Names the facility that tells who holds the other end of a loopback connection; the program
// sets it once at start-up, before any sign-in, and clears it at exit.
void set_connection_owners(platform::ConnectionOwners* owners);

// Trusts the connections whose other end belongs to this user, as the facility set above tells;
// with none set it trusts no connection.
PeerCheck same_user_peers();

// Serves the sign-in's loopback listener until the browser brings the authorization code (the
// result) or a cancellation, or accepting fails (both sentences). Connections are served side by
// side, so idle ones cannot hold up the browser's; each has `read_limit` from acceptance to
// deliver its request in one read of at most 8,191 bytes. A connection that fails
// `peer_is_trusted` is closed unread; anything else that is not the callback is closed or
// refused, and the wait goes on. The wait owns its connections: however it ends, it closes every
// one still open. A bug that ends a connection's task is named on standard error and thrown on
// from the wait. Runs on a strand.
boost::asio::awaitable<Result<std::string>>
wait_for_callback(boost::asio::ip::tcp::acceptor& acceptor, const CallbackExpectations& expected,
                  std::chrono::milliseconds read_limit, PeerCheck peer_is_trusted);

} // namespace voxlet::auth
