#include "auth/login_listener.h"

#include "auth/login_pages.h"
#include "base/as_values.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <array>
#include <atomic>
#include <list>
#include <memory>
#include <optional>

namespace voxlet::auth {

namespace asio = boost::asio;

namespace {

constexpr std::size_t request_buffer_size = 8192;
// Connections served at once; a newer one pushes the oldest out, which has had the longest time.
constexpr std::size_t connection_limit = 16;

using Stream = boost::beast::tcp_stream;

// What the connections of one wait share with it. The connections hold it, so it outlives the
// wait when one is still answering its browser.
struct Listening {
    Listening(asio::ip::tcp::acceptor& listener, CallbackExpectations expectations,
              std::chrono::milliseconds limit)
        : acceptor(&listener), expected(std::move(expectations)), read_limit(limit) {}

    asio::ip::tcp::acceptor* acceptor; // null once the wait is over
    CallbackExpectations expected;
    std::chrono::milliseconds read_limit;
    std::list<std::shared_ptr<Stream>> open; // served connections that have not answered yet
    std::optional<Result<std::string>> outcome;

    // Ends the wait: the first decisive callback wins, and the accept it is blocked in returns.
    void decide(Result<std::string> result) {
        if (outcome) {
            return;
        }
        outcome = std::move(result);
        if (acceptor != nullptr) {
            boost::system::error_code ignored;
            acceptor->cancel(ignored);
        }
    }
    void forget(const std::shared_ptr<Stream>& stream) { open.remove(stream); }
    void close_all() {
        for (auto& stream : open) {
            stream->close();
        }
        open.clear();
    }
};

// Sends the answer and closes; the outcome of the sign-in is decided already, so a browser that
// went away changes nothing.
asio::awaitable<void> answer(Stream& stream, std::string_view response,
                             std::chrono::milliseconds limit) {
    stream.expires_after(limit);
    (void)co_await asio::async_write(stream, asio::buffer(response.data(), response.size()),
                                     as_values);
    boost::system::error_code ignored;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    stream.close();
}

asio::awaitable<void> serve(std::shared_ptr<Listening> listening, std::shared_ptr<Stream> stream) {
    using Kind = CallbackVerdict::Kind;
    const auto limit = listening->read_limit;
    stream->expires_after(limit);
    std::array<char, request_buffer_size> buffer{};
    auto [read_error, size] = co_await stream->async_read_some(asio::buffer(buffer), as_values);
    listening->forget(stream);
    // A request that fills the whole buffer is larger than any callback; it is not read on.
    if (read_error || size == buffer.size() || listening->outcome) {
        stream->close();
        co_return;
    }
    auto verdict =
        judge_callback_request(std::string_view(buffer.data(), size), listening->expected);
    switch (verdict.kind) {
    case Kind::Close:
        stream->close();
        break;
    case Kind::Refuse:
        co_await answer(*stream, refusal_response, limit);
        break;
    case Kind::Cancelled:
        listening->decide(fail("Sign-in was cancelled. You can try again at any time."));
        co_await answer(*stream, page_response(cancelled_page_body), limit);
        break;
    case Kind::Code:
        listening->decide(
            Result<std::string>(boost::system::in_place_value, std::move(verdict.code)));
        co_await answer(*stream, page_response(connected_page_body), limit);
        break;
    }
}

} // namespace

namespace {

std::atomic<platform::ConnectionOwners*> g_connection_owners{nullptr};

} // namespace

void set_connection_owners(platform::ConnectionOwners* owners) {
    g_connection_owners.store(owners);
}

PeerCheck same_user_peers() {
    return [](const asio::ip::tcp::socket& connection) {
        auto* owners = g_connection_owners.load();
        boost::system::error_code local_error;
        boost::system::error_code remote_error;
        const auto local = connection.local_endpoint(local_error);
        const auto remote = connection.remote_endpoint(remote_error);
        if (owners == nullptr || local_error || remote_error || !local.address().is_v4() ||
            !remote.address().is_v4()) {
            return false;
        }
        return owners->peer_is_same_user(
            platform::TcpConnection{local.address().to_v4().to_bytes(), local.port(),
                                    remote.address().to_v4().to_bytes(), remote.port()});
    };
}

asio::awaitable<Result<std::string>> wait_for_callback(asio::ip::tcp::acceptor& acceptor,
                                                       const CallbackExpectations& expected,
                                                       std::chrono::milliseconds read_limit,
                                                       PeerCheck peer_is_trusted) {
    auto listening = std::make_shared<Listening>(acceptor, expected, read_limit);
    // However the wait ends (decided, failed or cancelled from outside), the connections still
    // being read end with it and none of them touches the acceptor any more.
    struct EndOfWait {
        std::shared_ptr<Listening> listening;
        ~EndOfWait() {
            listening->acceptor = nullptr;
            listening->close_all();
        }
    } end_of_wait{listening};

    const auto executor = co_await asio::this_coro::executor;
    for (;;) {
        auto [accept_error, socket] = co_await acceptor.async_accept(as_values);
        if (listening->outcome) {
            co_return std::move(*listening->outcome);
        }
        if (accept_error) {
            co_return fail("Login callback failed.");
        }
        if (!peer_is_trusted || !peer_is_trusted(socket)) {
            boost::system::error_code ignored;
            socket.close(ignored);
            continue;
        }
        if (listening->open.size() >= connection_limit) {
            listening->open.front()->close();
            listening->open.pop_front();
        }
        auto stream = std::make_shared<Stream>(std::move(socket));
        listening->open.push_back(stream);
        asio::co_spawn(executor, serve(listening, std::move(stream)), asio::detached);
    }
}

} // namespace voxlet::auth
