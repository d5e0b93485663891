#pragma once

#include "service_context.h"
#include "tls_stream.h"

namespace voxlet::service {

// Accepts connections until the acceptor is closed, serving each as its own task.
asio::awaitable<void> run_listener(ServiceContext& context, asio::ip::tcp::acceptor& acceptor,
                                   asio::ssl::context& tls);

} // namespace voxlet::service
