/*
 * Accepts TLS connections and serves each in its own coroutine. After the handshake,
 * serve_connection loops: it reads a request, logs it, applies a matching fault, then either hands
 * the stream to the audio code or writes the reply from handle_request. The loop ends when a read
 * or write fails, when the client does not want the connection kept, or when a fault or an upgrade
 * takes the connection over. Connections share the ServiceContext and the open-connection count
 * without locks, so the coroutines must not run in parallel.
 */
#include "http_server.h"

#include "as_values.h"
#include "audio_stream.h"
#include "routes.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <chrono>
#include <iostream>

namespace voxlet::service {

namespace {

using asio::use_awaitable;
using namespace std::chrono_literals;

constexpr auto handshake_timeout = 10s;
constexpr auto idle_timeout = 60s;
constexpr auto write_timeout = 30s;
// A stalled body is held this long at most, so a forgotten test cannot pin a connection forever.
constexpr auto stall_limit = 10min;
constexpr std::uint32_t header_limit = 16 * 1024;
constexpr std::uint64_t body_limit = 1024 * 1024;
constexpr int max_connections = 512;

int g_open_connections = 0;

// Ties the count to the lifetime of a connection's coroutine, so it drops on each early return and
// on exceptions too.
struct ConnectionCount {
    ConnectionCount() { ++g_open_connections; }
    ~ConnectionCount() { --g_open_connections; }
    ConnectionCount(const ConnectionCount&) = delete;
    ConnectionCount& operator=(const ConnectionCount&) = delete;
};

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

http::response<http::string_body> response_of(const Reply& reply, unsigned version,
                                              bool keep_alive) {
    http::response<http::string_body> response;
    response.version(version);
    response.result(static_cast<unsigned>(reply.status));
    const unsigned code = static_cast<unsigned>(reply.status);
    // Responses with these codes may not carry a body, and prepare_payload throws if one does.
    // Body and content type are therefore dropped even when a fault asks for them.
    const bool bodiless = code < 200 || code == 204 || code == 304;
    if (!reply.content_type.empty() && !bodiless) {
        response.set(http::field::content_type, reply.content_type);
    }
    for (const auto& [field, value] : reply.headers) {
        // Setting replaces a field of the same name, so a header given here wins over the content
        // type above, and the last of two equal names stays.
        response.set(field, value);
    }
    if (!bodiless) {
        response.body() = reply.body;
    }
    response.keep_alive(keep_alive);
    // Derives Content-Length from the body, so it has to come after the body is set.
    response.prepare_payload();
    return response;
}

asio::awaitable<bool> write_reply(TlsStream& stream, const Reply& reply, unsigned version,
                                  bool keep_alive) {
    // The response lives in this coroutine's frame because the write refers to it until it
    // completes.
    auto response = response_of(reply, version, keep_alive);
    stream.next_layer().expires_after(write_timeout);
    auto [error, size] = co_await http::async_write(stream, response, as_values);
    co_return !error;
}

// A valid JSON object of exactly `size` bytes (at least 2).
std::string json_of_size(std::size_t size) {
    constexpr std::string_view frame = R"({"padding":""})";
    if (size < frame.size()) {
        return "{}" + std::string(size - 2, ' ');
    }
    // The frame is 14 characters, 12 before the padding and 2 after. For a size of 20 that makes
    // 12 + 6 + 2; a size of 5 is too small for the frame and gives "{}" with three spaces.
    std::string body(frame.substr(0, 12));
    body.append(size - frame.size(), 'x');
    body += "\"}";
    return body;
}

// Finds the first fault that matches and uses up one of its turns. A fault with times 2 goes to 1
// on the first request and is removed on the second; one without times stays until it is cleared.
std::optional<HttpFault> take_fault(ServiceContext& context, const Request& request,
                                    const std::string& path) {
    auto& faults = context.switches.http_faults;
    for (auto fault = faults.begin(); fault != faults.end();) {
        if (!fault->matches(request.method_string(), path)) {
            ++fault;
            continue;
        }
        // A fault with no turns left is dropped and the search goes on, so it cannot hide a later
        // match.
        if (fault->times && *fault->times <= 0) {
            fault = faults.erase(fault);
            continue;
        }
        // Copied before the erase below, which destroys the original.
        HttpFault taken = *fault;
        if (fault->times && --*fault->times == 0) {
            faults.erase(fault);
        }
        return taken;
    }
    return std::nullopt;
}

// Sends the head and half the body, then waits for the client to give up.
asio::awaitable<void> stall_body(TlsStream& stream, const Reply& reply, unsigned version) {
    auto response = response_of(reply, version, true);
    http::response_serializer<http::string_body> serializer(response);
    stream.next_layer().expires_after(write_timeout);
    // The head goes out separately and announces the length of the full body. For 100 bytes the
    // client then gets 50 and keeps waiting for the rest.
    auto [head_error, head_size] = co_await http::async_write_header(stream, serializer, as_values);
    if (head_error) {
        co_return;
    }
    const std::string& body = response.body();
    auto [body_error, body_size] =
        co_await asio::async_write(stream, asio::buffer(body.data(), body.size() / 2), as_values);
    if (body_error) {
        co_return;
    }
    // Set once, not before each read, so a client that keeps sending cannot extend the stall.
    // Whatever it sends is thrown away; the loop only watches for the connection to end.
    stream.next_layer().expires_after(stall_limit);
    char sink[1024];
    for (;;) {
        auto [read_error, size] = co_await stream.async_read_some(asio::buffer(sink), as_values);
        if (read_error) {
            co_return;
        }
    }
}

Reply fault_reply(const HttpFault& fault) {
    // A fault that only stalls has no status and counts as 200. A requested body size takes
    // precedence over a given body text.
    Reply reply{static_cast<http::status>(fault.status.value_or(200)), fault.content_type, "", {}};
    if (fault.json_body_bytes) {
        reply.body = json_of_size(*fault.json_body_bytes);
    } else if (fault.body) {
        reply.body = *fault.body;
    }
    return reply;
}

// The reply for a request that could not be read, or none when the peer simply went away.
std::optional<Reply> reply_to_unreadable(const boost::system::error_code& error) {
    // The two limit errors belong to the same category as the general test further down, so they
    // must be checked first to get their own status. Timeouts and socket or TLS errors are of
    // other categories and get no reply.
    if (error == http::error::body_limit) {
        return error_reply(http::status::payload_too_large, "invalid_request",
                           "The request body is too large.");
    }
    if (error == http::error::header_limit) {
        return error_reply(http::status::request_header_fields_too_large, "invalid_request",
                           "The request headers are too large.");
    }
    if (error.category() == http::make_error_code(http::error::bad_target).category() &&
        error != http::error::end_of_stream && error != http::error::partial_message) {
        return error_reply(http::status::bad_request, "invalid_request",
                           "The request could not be read.");
    }
    return std::nullopt;
}

// Logs a request on arrival; `answered` fills in its outcome once known. Control requests are
// left out, so tests see only what a client sent.
class RequestLog {
public:
    RequestLog(ServiceContext& context, const Request& request, const std::string& path)
        : m_context(context), m_logged(!path.starts_with("/control/")) {
        if (m_logged) {
            nlohmann::json entry = loggable_request(request);
            entry["received_at_ms"] = now_ms();
            entry["status"] = nullptr;
            entry["fault"] = nullptr;
            // The number ties the later outcome to this entry. Until answered is called the status
            // stays null, which shows a request still in progress.
            m_number = context.records.add_request(std::move(entry));
        }
    }

    void answered(unsigned status, const char* fault = nullptr) {
        if (m_logged) {
            m_context.records.complete_request(m_number, status, fault);
        }
    }

private:
    ServiceContext& m_context;
    bool m_logged;
    std::uint64_t m_number = 0;
};

asio::awaitable<void> shut_down(TlsStream& stream) {
    stream.next_layer().expires_after(5s);
    co_await stream.async_shutdown(as_values);
}

asio::awaitable<void> serve_connection(ServiceContext& context, asio::ssl::context& tls,
                                       asio::ip::tcp::socket socket) {
    // Counts from before the handshake, so clients that connect and then stay silent use up the
    // limit as well.
    ConnectionCount count;
    TlsStream stream(std::move(socket), tls);
    stream.next_layer().expires_after(handshake_timeout);
    auto [handshake_error] =
        co_await stream.async_handshake(asio::ssl::stream_base::server, as_values);
    if (handshake_error) {
        co_return;
    }
    // Kept outside the loop because a read may already take in the start of the next request.
    beast::flat_buffer buffer;
    for (;;) {
        // A parser handles one message, so each round needs a new one, with its limits set again.
        http::request_parser<http::string_body> parser;
        parser.header_limit(header_limit);
        parser.body_limit(body_limit);
        stream.next_layer().expires_after(idle_timeout);
        auto [read_error, size] = co_await http::async_read(stream, buffer, parser, as_values);
        if (read_error) {
            if (auto reply = reply_to_unreadable(read_error)) {
                // The request's own version is not known here, so HTTP/1.1 is used. The connection
                // cannot be kept, as the start of a next request can no longer be found.
                co_await write_reply(stream, *reply, 11, false);
                co_await shut_down(stream);
            }
            co_return;
        }
        Request request = parser.release();
        auto target = parse_target(request.target());
        // A target that cannot be parsed gives an empty path, which is not a control path, so the
        // request is logged and goes on to fault matching.
        std::string path = target ? std::string(target->encoded_path()) : std::string();
        const unsigned version = request.version();
        bool keep_alive = request.keep_alive();
        RequestLog log(context, request, path);

        // Control requests are never faulted, so a test can always undo what it switched on.
        std::optional<HttpFault> fault;
        if (!path.starts_with("/control/")) {
            fault = take_fault(context, request, path);
        }
        if (fault) {
            if (fault->delay_ms > 0) {
                // Lifts the read deadline, which could otherwise run out during a long delay. The
                // write that follows sets its own.
                stream.next_layer().expires_never();
                asio::steady_timer timer(stream.get_executor(),
                                         std::chrono::milliseconds(fault->delay_ms));
                co_await timer.async_wait(as_values);
            }
            if (fault->close) {
                log.answered(0, "close");
                // Returning destroys the stream with neither a reply nor a TLS shutdown, so the
                // client sees the connection break off. The logged status 0 stands for no answer.
                co_return;
            }
            // A fault with only a delay skips this block: the request is then handled as usual and
            // logged without a fault name.
            if (fault->status || fault->stall_body) {
                Reply reply = fault_reply(*fault);
                if (fault->stall_body) {
                    // Logged before the stall, which can last minutes, so a test can see the
                    // outcome meanwhile.
                    log.answered(fault->status.value_or(200), "stall_body");
                    co_await stall_body(stream, reply, version);
                    co_return;
                }
                log.answered(static_cast<unsigned>(reply.status), "status");
                if (!co_await write_reply(stream, reply, version, keep_alive) || !keep_alive) {
                    break;
                }
                continue;
            }
        }

        if (beast::websocket::is_upgrade(request)) {
            std::string dictation_id;
            if (auto refusal = refuse_stream(context, request, dictation_id)) {
                log.answered(static_cast<unsigned>(refusal->status));
                co_await write_reply(stream, *refusal, version, false);
                break;
            }
            // Logged at the start, as the next call returns only when the audio stream is over.
            log.answered(101);
            co_await run_audio_stream(context, std::move(stream), std::move(request),
                                      std::move(dictation_id));
            // The stream has been moved away, so this must not reach the shutdown after the loop.
            co_return;
        }

        Reply reply;
        // An exception from a handler costs only this request: the client gets a 500 and the
        // connection can go on.
        try {
            reply = handle_request(context, request);
        } catch (const std::exception& error) {
            std::cerr << "voxlet-local-service: " << path << " failed: " << error.what() << '\n';
            reply = error_reply(http::status::internal_server_error, "server_error",
                                "The local service failed. Please try again.");
        }
        log.answered(static_cast<unsigned>(reply.status));
        // The write comes first in the condition, so the reply is sent even when the connection is
        // to be closed afterwards.
        if (!co_await write_reply(stream, reply, version, keep_alive) || !keep_alive) {
            break;
        }
    }
    co_await shut_down(stream);
}

// Runs when a connection's coroutine ends. A null pointer means it ended normally; an exception is
// printed here and leaves the other connections alone.
void report_failure(std::exception_ptr failure) {
    if (!failure) {
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        std::cerr << "voxlet-local-service: a connection failed: " << error.what() << '\n';
    }
}

} // namespace

asio::awaitable<void> run_listener(ServiceContext& context, asio::ip::tcp::acceptor& acceptor,
                                   asio::ssl::context& tls) {
    for (;;) {
        auto [error, socket] = co_await acceptor.async_accept(as_values);
        // A cancelled or closed acceptor is how the listener is stopped. Other errors are retried.
        if (error == asio::error::operation_aborted || !acceptor.is_open()) {
            co_return;
        }
        if (error) {
            // Out of descriptors, say: wait a moment instead of spinning.
            asio::steady_timer pause(acceptor.get_executor(), 50ms);
            co_await pause.async_wait(as_values);
            continue;
        }
        // Counts down per accepted connection: with 2, the next two are closed before any TLS and
        // the third is served.
        if (context.switches.drop_connections > 0) {
            --context.switches.drop_connections;
            boost::system::error_code ignored;
            socket.close(ignored);
            continue;
        }
        if (g_open_connections >= max_connections) {
            boost::system::error_code ignored;
            socket.close(ignored);
            continue;
        }
        // Spawning lets the loop accept the next client at once. The context and TLS settings are
        // passed by reference, so they must outlive every connection, not just this listener.
        asio::co_spawn(acceptor.get_executor(), serve_connection(context, tls, std::move(socket)),
                       report_failure);
    }
}

} // namespace voxlet::service
