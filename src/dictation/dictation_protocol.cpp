#include "dictation/dictation_protocol.h"

#include "api/bounded_json.h"
#include "api/service_client.h"
#include "api/service_json.h"
#include "app/app.h"
#include "app/app_config.h"
#include "app/task_failure.h"
#include "base/as_values.h"
#include "net/socket_deadline.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/error.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace voxlet::dictation {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// A header value may not carry control characters (a line break would end the header).
bool usable_header_value(std::string_view value) {
    return std::ranges::none_of(value, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7f;
    });
}

json parse_object(std::string_view text) {
    auto value = api::parse_bounded_json(text);
    if (!value || !value->is_object()) {
        return json();
    }
    return std::move(*value);
}

std::string_view text_of(const beast::flat_buffer& buffer) {
    return {static_cast<const char*>(buffer.data().data()), buffer.size()};
}

bool has_type(const json& message, std::string_view type) {
    const auto found = message.find("type");
    return found != message.end() && found->is_string() && found->get<std::string>() == type;
}

// What the reader of a waiting stream has seen, and a timer used as the signal that wakes the
// waiting session. It holds no frames, only the one result, so a chatty service cannot make it
// grow. The reader and the session run on the session's strand.
struct Inbox {
    explicit Inbox(const asio::any_io_executor& executor) : wake(executor) {}
    std::optional<DictationResult> result;
    Clock::time_point last_heard = Clock::now(); // any frame, pings and pongs included
    bool ended = false;
    asio::steady_timer wake;
};

// Reads messages until the result arrives or the stream fails or is dropped; pings and pongs
// arrive through the control callback.
asio::awaitable<void> read_frames(std::shared_ptr<net::WssStream> stream,
                                  std::shared_ptr<Inbox> inbox) {
    for (;;) {
        beast::flat_buffer buffer;
        auto [error, size] = co_await stream->async_read(buffer, as_values);
        if (error) {
            inbox->ended = true;
            inbox->wake.cancel();
            co_return;
        }
        inbox->last_heard = Clock::now();
        if (!stream->got_text()) {
            continue;
        }
        auto message = parse_object(text_of(buffer));
        if (has_type(message, "result")) {
            inbox->result = read_dictation_result(message);
            inbox->wake.cancel();
            co_return;
        }
    }
}

// Sends an empty ping. One that cannot go out before `limit` means the connection is stuck: it is
// dropped, so the reader reports the stream lost instead of the wait outliving its deadline.
asio::awaitable<void> send_ping(net::WssStream& socket, Clock::time_point limit) {
    const net::SocketDeadline bound(beast::get_lowest_layer(socket), limit);
    (void)co_await socket.async_ping({}, as_values);
}

} // namespace

asio::awaitable<Result<CreatedDictation>>
create_dictation(app::App& app, api::ServiceClient& client, const std::string& access_token,
                 const std::string& request_id, const std::string& language) {
    const json body{{"request_id", request_id},
                    {"language", language},
                    {"client", app::client_description(app.os())}};
    api::ServiceRequest request{.method = beast::http::verb::post,
                                .url = api::api_url(app.addresses(), "/desktop/dictations"),
                                .bearer_token = access_token,
                                .body = body};
    constexpr std::string_view unreachable = "Could not reach Voxlet. Check your connection.";
    auto response = co_await client.send(request, unreachable);
    if (!response) {
        response = co_await client.send(request, unreachable);
    }
    if (!response) {
        co_return response.error();
    }
    auto created = co_await api::read_service_json(*response);
    if (!created) {
        co_return created.error();
    }
    auto read = read_created_dictation(*created);
    co_return read;
}

DictationStream::DictationStream(std::shared_ptr<net::WssStream> stream)
    : m_stream(std::move(stream)) {}

DictationStream::~DictationStream() {
    net::drop_websocket(*m_stream);
}

asio::awaitable<std::variant<std::unique_ptr<DictationStream>, OpenStreamFailure>>
open_stream(app::App& app, const api::ServiceClient& client, const boost::urls::url& url,
            const std::string& access_token) {
    using Kind = OpenStreamFailure::Kind;
    net::WebSocketRequest request;
    request.origin.host = url.host_type() == boost::urls::host_type::ipv6
                              ? url.host_ipv6_address().to_string()
                              : std::string(url.encoded_host());
    if (url.has_port()) {
        const auto text = url.port();
        unsigned port = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
        if (error != std::errc{} || end != text.data() + text.size() || port == 0 || port > 65535) {
            co_return OpenStreamFailure{Kind::RequestUnusable,
                                        fail("Could not open a recording connection.")};
        }
        request.origin.port = static_cast<std::uint16_t>(port);
    }
    request.target = std::string(url.encoded_path());
    if (request.origin.host.empty() || request.target.empty()) {
        co_return OpenStreamFailure{Kind::RequestUnusable,
                                    fail("Could not open a recording connection.")};
    }
    const std::string authorization = "Bearer " + access_token;
    if (!usable_header_value(authorization)) {
        co_return OpenStreamFailure{Kind::RequestUnusable, fail("Invalid sign-in credential.")};
    }
    request.headers.emplace_back("Authorization", authorization);

    const auto& tls = client.tls_context();
    const auto could_not_open =
        "Could not open the recording connection. Check your connection and firewall.";
    const auto deadline = Clock::now() + app.timings().stream_open;
    const auto executor = co_await asio::this_coro::executor;
    auto opened = co_await net::open_websocket(executor, *tls, std::move(request), deadline);
    if (!opened) {
        if (opened.error() == beast::error::timeout || Clock::now() >= deadline) {
            co_return OpenStreamFailure{Kind::TimedOut,
                                        fail("The recording connection timed out.")};
        }
        co_return OpenStreamFailure{Kind::ConnectionFailed, fail(could_not_open)};
    }
    // Service messages are small; a larger one fails the read instead of filling memory.
    (*opened)->read_message_max(api::service_body_limit);
    co_return std::make_unique<DictationStream>(std::move(*opened));
}

asio::awaitable<Status> await_ready(DictationStream& stream, std::chrono::milliseconds limit) {
    auto& socket = stream.socket();
    beast::flat_buffer buffer;
    const net::SocketDeadline bound(beast::get_lowest_layer(socket), Clock::now() + limit);
    auto [error, size] = co_await socket.async_read(buffer, as_values);
    std::string_view text;
    if (!error) {
        text = text_of(buffer);
    } else if (error == websocket::error::closed) {
        text = std::string_view(socket.reason().reason.data(), socket.reason().reason.size());
    }
    if (!has_type(parse_object(text), "ready")) {
        co_return fail("The recording session was not ready. Please try again.");
    }
    co_return Status{};
}

std::unique_ptr<UploadWatchdog> watch_uploads(DictationStream& stream,
                                              const asio::any_io_executor& executor,
                                              std::chrono::milliseconds limit) {
    return std::make_unique<UploadWatchdog>(
        executor, limit, [weak = std::weak_ptr<net::WssStream>(stream.shared())] {
            if (const auto socket = weak.lock()) {
                net::drop_websocket(*socket);
            }
        });
}

asio::awaitable<Status> send_audio_frame(DictationStream& stream,
                                         std::span<const std::uint8_t> audio,
                                         UploadWatchdog& watchdog) {
    auto& socket = stream.socket();
    socket.binary(true);
    watchdog.write_started();
    auto [error, size] =
        co_await socket.async_write(asio::buffer(audio.data(), audio.size()), as_values);
    watchdog.write_finished();
    if (watchdog.fired()) {
        co_return fail("Audio upload timed out. This recording was not submitted.");
    }
    if (error) {
        co_return fail("Audio upload was interrupted. This recording was not submitted.");
    }
    co_return Status{};
}

asio::awaitable<void> send_finish(DictationStream& stream, std::chrono::milliseconds limit) {
    auto& socket = stream.socket();
    socket.text(true);
    static constexpr std::string_view finish = R"({"type":"finish"})";
    // A write that outlives its limit closes the connection, which the wait for the result then
    // sees as lost.
    const net::SocketDeadline bound(beast::get_lowest_layer(socket), Clock::now() + limit);
    (void)co_await socket.async_write(asio::buffer(finish.data(), finish.size()), as_values);
}

asio::awaitable<AwaitedResult> await_result(DictationStream& stream, ResultWait wait,
                                            std::function<bool()> cancelled) {
    const auto executor = co_await asio::this_coro::executor;
    auto inbox = std::make_shared<Inbox>(executor);
    auto& socket = stream.socket();
    // The stream answers pings itself. Pings and pongs only show that the service is there: a
    // pong answered with a ping would make a ping storm with any service that answers pings.
    socket.control_callback([inbox](websocket::frame_type kind, beast::string_view) {
        if (kind == websocket::frame_type::ping || kind == websocket::frame_type::pong) {
            inbox->last_heard = Clock::now();
        }
    });
    asio::co_spawn(executor, read_frames(stream.shared(), inbox),
                   app::log_task_failure("the stream reader"));

    auto last_ping = Clock::time_point::min();
    for (;;) {
        if (cancelled()) {
            co_return StreamCancelled{};
        }
        if (inbox->result) {
            co_return std::move(*inbox->result);
        }
        const auto now = Clock::now();
        if (inbox->ended || now >= wait.deadline) {
            co_return StreamLost{};
        }
        // At most one ping per quiet interval, counted from whatever was last heard or sent.
        const auto ping_due = std::max(inbox->last_heard, last_ping) + wait.ping_interval;
        if (now >= ping_due) {
            last_ping = now;
            co_await send_ping(socket, std::min(now + wait.write_limit, wait.deadline));
            continue;
        }
        inbox->wake.expires_at(std::min(ping_due, wait.deadline));
        (void)co_await inbox->wake.async_wait(as_values);
    }
}

} // namespace voxlet::dictation
