#include "auth/login_listener.h"

#include "app/task_failure.h"
#include "auth/login_pages.h"
#include "base/as_values.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <algorithm>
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

struct Connection {
    explicit Connection(asio::ip::tcp::socket socket) : stream(std::move(socket)) {}

    Stream stream;
    bool answering = false; // its request is read; it no longer counts against the limit
};

// What the connections of one wait share with it. A connection's task holds it, so it stays
// valid for a task that the end of the wait has closed but not yet finished.
struct Listening {
    Listening(asio::ip::tcp::acceptor& listener, CallbackExpectations expectations,
              std::chrono::milliseconds limit, PeerCheck peer_check)
        : acceptor(&listener), expected(std::move(expectations)), read_limit(limit),
          peer_is_trusted(std::move(peer_check)) {}

    asio::ip::tcp::acceptor* acceptor; // null once the wait is over
    CallbackExpectations expected;
    std::chrono::milliseconds read_limit;
    PeerCheck peer_is_trusted;
    // Every connection whose task has not ended: the wait owns them, and they end with it.
    std::list<std::shared_ptr<Connection>> open;
    std::optional<Result<std::string>> outcome;
    std::exception_ptr failure; // the first bug that ended a connection's task
    bool over = false;

    // The first decisive callback wins; the wait ends once its browser has the answer, so the
    // end of the wait, which closes every connection, does not cut that answer short.
    void decide(Result<std::string> result) {
        if (!outcome) {
            outcome = std::move(result);
        }
    }
    // Returns the accept the wait is blocked in.
    void end() {
        over = true;
        if (acceptor != nullptr) {
            boost::system::error_code ignored;
            acceptor->cancel(ignored);
        }
    }
    void make_room() {
        const auto waiting = [](const std::shared_ptr<Connection>& connection) {
            return !connection->answering && connection->stream.socket().is_open();
        };
        if (std::count_if(open.begin(), open.end(), waiting) >=
            static_cast<std::ptrdiff_t>(connection_limit)) {
            (*std::find_if(open.begin(), open.end(), waiting))->stream.close();
        }
    }
    void close_all() {
        for (auto& connection : open) {
            connection->stream.close();
        }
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

asio::awaitable<void> serve(std::shared_ptr<Listening> listening,
                            std::shared_ptr<Connection> connection) {
    using Kind = CallbackVerdict::Kind;
    auto& stream = connection->stream;
    if (!listening->peer_is_trusted || !listening->peer_is_trusted(stream.socket())) {
        stream.close();
        co_return;
    }
    const auto limit = listening->read_limit;
    stream.expires_after(limit);
    std::array<char, request_buffer_size> buffer{};
    auto [read_error, size] = co_await stream.async_read_some(asio::buffer(buffer), as_values);
    connection->answering = true;
    // A request that fills the whole buffer is larger than any callback; it is not read on.
    if (read_error || size == buffer.size() || listening->outcome) {
        stream.close();
        co_return;
    }
    auto verdict =
        judge_callback_request(std::string_view(buffer.data(), size), listening->expected);
    switch (verdict.kind) {
    case Kind::Close:
        stream.close();
        break;
    case Kind::Refuse:
        co_await answer(stream, refusal_response, limit);
        break;
    case Kind::Cancelled:
        listening->decide(fail("Sign-in was cancelled. You can try again at any time."));
        co_await answer(stream, page_response(cancelled_page_body), limit);
        listening->end();
        break;
    case Kind::Code:
        listening->decide(
            Result<std::string>(boost::system::in_place_value, std::move(verdict.code)));
        co_await answer(stream, page_response(connected_page_body), limit);
        listening->end();
        break;
    }
}

// A connection's task leaves the wait's list when it ends. An exception can only be a bug: it is
// named on standard error and ends the wait, which throws it on to the sign-in that owns it.
auto connection_ended(std::shared_ptr<Listening> listening,
                      std::shared_ptr<Connection> connection) {
    return [listening = std::move(listening),
            connection = std::move(connection)](const std::exception_ptr& error) {
        listening->open.remove(connection);
        if (!error) {
            return;
        }
        app::log_task_failure("A sign-in callback connection")(error);
        if (!listening->failure) {
            listening->failure = error;
        }
        listening->end();
    };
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
    auto listening =
        std::make_shared<Listening>(acceptor, expected, read_limit, std::move(peer_is_trusted));
    // However the wait ends (decided, failed or cancelled from outside), the connections end with
    // it and none of them touches the acceptor any more.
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
        if (listening->over) {
            if (listening->failure) {
                std::rethrow_exception(listening->failure);
            }
            co_return std::move(*listening->outcome);
        }
        if (accept_error) {
            co_return fail("Login callback failed.");
        }
        listening->make_room();
        auto connection = std::make_shared<Connection>(std::move(socket));
        listening->open.push_back(connection);
        asio::co_spawn(executor, serve(listening, connection),
                       connection_ended(listening, connection));
    }
}

} // namespace voxlet::auth
