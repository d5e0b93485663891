#pragma once

#include "app/app.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <type_traits>
#include <utility>

namespace voxlet::app {

// Runs `call`, which may block its thread (another process, the display server, the
// user-interface thread), on the pool for blocking work and resumes the caller with its answer on
// the caller's executor. The runtime's worker serves every other task meanwhile.
template <typename F>
boost::asio::awaitable<std::invoke_result_t<F>> on_blocking_pool(App& app, F call) {
    co_return co_await boost::asio::co_spawn(
        app.blocking_executor(),
        [call = std::move(call)]() mutable -> boost::asio::awaitable<std::invoke_result_t<F>> {
            co_return call();
        },
        boost::asio::use_awaitable);
}

} // namespace voxlet::app
