/*
 * Sends HTTP requests over TLS and returns a response once its head has arrived, leaving the body
 * to a later call. `send` takes an idle connection from the pool or opens a new one, then moves it
 * into an `Exchange` with the parser, the deadline and a share of the pool. `read_body` goes on
 * with that same parser and buffer, and gives the connection back if it can carry another request.
 * Reads and writes are spawned on the connection's strand, while the pool, shared by all
 * connections, has a mutex of its own.
 */
#include "net/https_client.h"

#include "base/as_values.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <array>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

namespace voxlet::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Idle connections older than this are closed rather than reused; servers drop idle
// connections after a while, and a fresh handshake costs less than a failed reuse.
constexpr auto idle_limit = std::chrono::seconds(15);
constexpr std::size_t idle_per_origin = 4;

// Methods that mean the same when a request is sent twice (RFC 9110, 9.2.2). Only these are sent
// again after a connection died: a POST may have reached the service, and a repeated one can
// create a second dictation or present a refresh token that the first one already spent.
bool idempotent(http::verb method) {
    switch (method) {
    case http::verb::get:
    case http::verb::head:
    case http::verb::options:
    case http::verb::put:
    case http::verb::delete_:
        return true;
    default:
        return false;
    }
}

} // namespace

// The buffer has to travel with the stream: a read may take in more than the head, and the body is
// then parsed from those bytes first.
struct Connection {
    std::unique_ptr<TlsStream> stream;
    beast::flat_buffer buffer;
    Clock::time_point idle_since;
};

class ConnectionPool {
public:
    std::unique_ptr<Connection> take(const Origin& origin) {
        std::lock_guard lock(m_mutex);
        auto& idle = m_idle[key(origin)];
        // Connections are appended as they go idle, so the back is the freshest. One idle for 20
        // seconds misses the 15 second limit and is destroyed here; the loop goes on until one
        // passes or the list is empty.
        while (!idle.empty()) {
            auto connection = std::move(idle.back());
            idle.pop_back();
            if (Clock::now() - connection->idle_since < idle_limit) {
                return connection;
            }
        }
        return nullptr;
    }
    // Connections that went idle along with one that turned out dead are likely dead too.
    void forget(const Origin& origin) {
        // Declared before the lock and so destroyed after it: the connections close once the mutex
        // is free again.
        std::vector<std::unique_ptr<Connection>> dropped;
        std::lock_guard lock(m_mutex);
        dropped.swap(m_idle[key(origin)]);
    }
    void give_back(const Origin& origin, std::unique_ptr<Connection> connection) {
        connection->idle_since = Clock::now();
        std::lock_guard lock(m_mutex);
        auto& idle = m_idle[key(origin)];
        if (idle.size() < idle_per_origin) {
            idle.push_back(std::move(connection));
        }
    }

private:
    static std::string key(const Origin& origin) {
        return origin.host + ' ' + std::to_string(origin.port);
    }
    std::mutex m_mutex;
    std::map<std::string, std::vector<std::unique_ptr<Connection>>> m_idle;
};

// Holds what a response needs after `send` has returned. The shared pool pointer lets a response
// outlive its client and still give its connection back.
struct HttpResponse::Exchange {
    std::unique_ptr<Connection> connection;
    http::response_parser<http::buffer_body> parser;
    Origin origin;
    Clock::time_point deadline;
    std::shared_ptr<ConnectionPool> pool;
};

HttpResponse::HttpResponse(std::unique_ptr<Exchange> exchange) : m_exchange(std::move(exchange)) {}
// Defaulted here, where `Exchange` is complete: the header only declares it, and `unique_ptr`
// needs the full type to destroy it.
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

unsigned HttpResponse::status() const {
    return m_exchange->parser.get().result_int();
}

namespace {

// Runs on the connection's strand.
asio::awaitable<HttpBody> read_body_on_strand(HttpResponse::Exchange& exchange, std::size_t limit) {
    auto& connection = *exchange.connection;
    auto& parser = exchange.parser;
    HttpBody body;
    std::array<char, 16384> chunk{};
    while (!parser.is_done()) {
        // The parser fills `chunk` and lowers `size` to the room left, so both fields are set
        // again before each read.
        parser.get().body().data = chunk.data();
        parser.get().body().size = chunk.size();
        beast::get_lowest_layer(*connection.stream).expires_at(exchange.deadline);
        auto [error, size] = co_await http::async_read_some(*connection.stream, connection.buffer,
                                                            parser, as_values);
        // `need_buffer` only says that the chunk has no room left; the next round offers it
        // afresh.
        if (error == http::error::need_buffer) {
            error = {};
        }
        if (error) {
            co_return body;
        }
        // If 15384 of the 16384 bytes are still free, 1000 arrived and are appended. The limit is
        // checked afterwards, so a body of exactly `limit` bytes passes, and the text of a
        // TooLarge one can exceed it by up to a chunk.
        body.text.append(chunk.data(), chunk.size() - parser.get().body().size);
        if (body.text.size() > limit) {
            body.outcome = HttpBody::Outcome::TooLarge;
            co_return body;
        }
    }
    body.outcome = HttpBody::Outcome::Complete;
    // Bytes left in the buffer would be taken for the start of the next response, so such a
    // connection stays in the exchange and closes with it.
    if (parser.keep_alive() && connection.buffer.size() == 0) {
        exchange.pool->give_back(exchange.origin, std::move(exchange.connection));
    }
    co_return body;
}

struct HeadOutcome {
    boost::system::error_code error;
    bool answered = false; // some of the response arrived before a failure
};

// Runs on the connection's strand.
asio::awaitable<HeadOutcome> exchange_head(HttpResponse::Exchange& exchange,
                                           const HttpRequest& request) {
    auto& connection = *exchange.connection;
    beast::get_lowest_layer(*connection.stream).expires_at(exchange.deadline);
    auto [write_error, written] =
        co_await http::async_write(*connection.stream, request, as_values);
    if (write_error) {
        co_return HeadOutcome{write_error, false};
    }
    beast::get_lowest_layer(*connection.stream).expires_at(exchange.deadline);
    auto [read_error, read] = co_await http::async_read_header(
        *connection.stream, connection.buffer, exchange.parser, as_values);
    co_return HeadOutcome{read_error, exchange.parser.got_some()};
}

} // namespace

asio::awaitable<HttpBody> HttpResponse::read_body(std::size_t limit) {
    if (!m_exchange->connection) {
        co_return HttpBody{};
    }
    auto executor = m_exchange->connection->stream->get_executor();
    co_return co_await asio::co_spawn(executor, read_body_on_strand(*m_exchange, limit),
                                      asio::use_awaitable);
}

HttpsClient::HttpsClient(asio::any_io_executor executor, std::shared_ptr<asio::ssl::context> tls)
    : m_executor(std::move(executor)), m_tls(std::move(tls)),
      m_pool(std::make_shared<ConnectionPool>()) {}

asio::awaitable<boost::system::result<HttpResponse>>
HttpsClient::send(const Origin& origin, HttpRequest request, Clock::time_point deadline) {
    request.set(http::field::host, origin.host_header());
    request.prepare_payload();
    // At most two rounds: only the first may use the pool, and a failure on a new connection never
    // counts as `died_unanswered`, so the second round returns either way.
    for (int attempt = 0;; ++attempt) {
        auto connection = attempt == 0 ? m_pool->take(origin) : nullptr;
        const bool reused = connection != nullptr;
        if (!reused) {
            auto connected = co_await connect_tls(m_executor, *m_tls, origin, deadline);
            if (!connected) {
                co_return connected.error();
            }
            connection = std::make_unique<Connection>();
            connection->stream = std::move(*connected);
        }
        auto exchange = std::make_unique<HttpResponse::Exchange>();
        exchange->connection = std::move(connection);
        exchange->origin = origin;
        exchange->deadline = deadline;
        exchange->pool = m_pool;
        // The body is read piece by piece with a limit of the caller's choosing.
        exchange->parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        auto executor = exchange->connection->stream->get_executor();
        const auto outcome = co_await asio::co_spawn(executor, exchange_head(*exchange, request),
                                                     asio::use_awaitable);
        if (!outcome.error) {
            co_return HttpResponse(std::move(exchange));
        }
        // A timeout is left out because both rounds share one deadline, which has then passed.
        const bool died_unanswered =
            reused && !outcome.answered && outcome.error != beast::error::timeout;
        if (died_unanswered) {
            m_pool->forget(origin);
        }
        // A GET whose pooled connection had died goes round again; a POST returns the error here,
        // after the pool was emptied for later requests.
        if (!died_unanswered || !idempotent(request.method())) {
            co_return outcome.error;
        }
    }
}

} // namespace voxlet::net
