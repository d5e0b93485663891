#include "auth/login_listener.h"

#include "auth/login_pages.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <array>

namespace voxlet::auth {

namespace asio = boost::asio;

namespace {

constexpr auto as_values = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t request_buffer_size = 8192;

// Sends the answer and closes; the outcome of the sign-in is decided already, so a browser that
// went away changes nothing.
asio::awaitable<void> answer(boost::beast::tcp_stream& stream, std::string_view response,
                             std::chrono::milliseconds limit) {
    stream.expires_after(limit);
    (void)co_await asio::async_write(stream, asio::buffer(response.data(), response.size()),
                                     as_values);
    boost::system::error_code ignored;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    stream.close();
}

} // namespace

asio::awaitable<Result<std::string>> wait_for_callback(asio::ip::tcp::acceptor& acceptor,
                                                       const CallbackExpectations& expected,
                                                       std::chrono::milliseconds read_limit) {
    using Kind = CallbackVerdict::Kind;
    for (;;) {
        auto [accept_error, socket] = co_await acceptor.async_accept(as_values);
        if (accept_error) {
            co_return fail("Login callback failed.");
        }
        boost::beast::tcp_stream stream(std::move(socket));
        stream.expires_after(read_limit);
        std::array<char, request_buffer_size> buffer{};
        auto [read_error, size] = co_await stream.async_read_some(asio::buffer(buffer), as_values);
        // A request that fills the whole buffer is larger than any callback; it is not read on.
        if (read_error || size == buffer.size()) {
            continue;
        }
        auto verdict = judge_callback_request(std::string_view(buffer.data(), size), expected);
        switch (verdict.kind) {
        case Kind::Close:
            continue;
        case Kind::Refuse:
            co_await answer(stream, refusal_response, read_limit);
            continue;
        case Kind::Cancelled:
            co_await answer(stream, page_response(cancelled_page_body), read_limit);
            co_return fail("Sign-in was cancelled. You can try again at any time.");
        case Kind::Code:
            co_await answer(stream, page_response(connected_page_body), read_limit);
            co_return Result<std::string>(boost::system::in_place_value, std::move(verdict.code));
        }
    }
}

} // namespace voxlet::auth
