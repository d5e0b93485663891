#pragma once

#include "auth/callback_request.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <string>

namespace voxlet::auth {

// Serves the sign-in's loopback listener one connection at a time until the browser brings the
// authorization code (the result) or a cancellation, or accepting fails (both sentences). Each
// connection has `read_limit` from acceptance to deliver its request in one read of at most
// 8,191 bytes; anything else is closed or refused, and the wait goes on. Runs on a strand.
boost::asio::awaitable<Result<std::string>>
wait_for_callback(boost::asio::ip::tcp::acceptor& acceptor, const CallbackExpectations& expected,
                  std::chrono::milliseconds read_limit);

} // namespace voxlet::auth
