#pragma once

#include "net/tls_connect.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <memory>
#include <string>

namespace voxlet::net {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;

class ConnectionPool;

// A response body as far as it could be read.
struct HttpBody {
    enum class Outcome { Complete, Interrupted, TooLarge };
    Outcome outcome = Outcome::Interrupted;
    std::string text; // the whole body when Complete
};

// A response whose head has arrived while its body may still be on the wire. A response read to
// its end hands its connection back for reuse; one dropped earlier closes it.
class HttpResponse {
public:
    struct Exchange;
    explicit HttpResponse(std::unique_ptr<Exchange> exchange);
    HttpResponse(HttpResponse&&) noexcept;
    HttpResponse& operator=(HttpResponse&&) noexcept;
    ~HttpResponse();

    [[nodiscard]] unsigned status() const;

    // Reads the rest of the body before the request's deadline; stops as soon as more than
    // `limit` bytes have arrived. Call at most once.
    boost::asio::awaitable<HttpBody> read_body(std::size_t limit);

private:
    std::unique_ptr<Exchange> m_exchange;
};

// An HTTPS/1.1 client with a pool of kept-alive connections, safe to share between tasks. It
// follows no redirects and adds no headers but Host.
class HttpsClient {
public:
    HttpsClient(boost::asio::any_io_executor executor,
                std::shared_ptr<boost::asio::ssl::context> tls);

    // Sends `request` to `origin` and waits for the response head, everything before `deadline`.
    // An idle pooled connection is reused; if the server had closed it before answering, the
    // other idle connections to the origin are closed too, and an idempotent request (GET, HEAD,
    // OPTIONS, PUT, DELETE) goes once more over a new connection. Others fail: they may have
    // been received.
    boost::asio::awaitable<boost::system::result<HttpResponse>>
    send(const Origin& origin, HttpRequest request, Clock::time_point deadline);

    // The TLS settings, for other connections to the same service (the WebSocket stream).
    [[nodiscard]] const std::shared_ptr<boost::asio::ssl::context>& tls() const { return m_tls; }

private:
    boost::asio::any_io_executor m_executor;
    std::shared_ptr<boost::asio::ssl::context> m_tls;
    std::shared_ptr<ConnectionPool> m_pool;
};

} // namespace voxlet::net
