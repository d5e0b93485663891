#include "dictation/dictation_protocol.h"

#include "api/service_client.h"
#include "api/service_json.h"
#include "app/app.h"
#include "app/app_config.h"
#include "app/task_failure.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/error.hpp>

#include <algorithm>
#include <charconv>
#include <deque>
#include <optional>

namespace voxlet::dictation {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto as_values = asio::as_tuple(asio::use_awaitable);

// A header value may not carry control characters (a line break would end the header).
bool usable_header_value(std::string_view value) {
    return std::ranges::none_of(value, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7f;
    });
}

json parse_object(const std::string& text) {
    auto value = json::parse(text, nullptr, false);
    return value.is_object() ? value : json();
}

bool has_type(const json& message, std::string_view type) {
    const auto found = message.find("type");
    return found != message.end() && found->is_string() && found->get<std::string>() == type;
}

// What the reader of a waiting stream has received, and a timer used as the signal that wakes
// the waiting session. The reader and the session share the stream's strand.
struct Inbox {
    explicit Inbox(const asio::any_io_executor& executor) : wake(executor) {}
    std::deque<std::optional<std::string>> frames; // text, or none for any other frame
    bool ended = false;
    asio::steady_timer wake;
};

// Reads frames until the stream fails or is dropped; pongs arrive through the control callback.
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
        if (stream->got_text()) {
            inbox->frames.emplace_back(beast::buffers_to_string(buffer.data()));
        } else {
            inbox->frames.emplace_back(std::nullopt);
        }
        inbox->wake.cancel();
    }
}

} // namespace

asio::awaitable<Result<json>> create_dictation(app::App& app, const std::string& access_token,
                                               const std::string& request_id,
                                               const std::string& language) {
    const json body{
        {"request_id", request_id},
        {"language", language},
        {"client",
         {{"os", app::client_os}, {"arch", app::client_arch}, {"version", app::version}}}};
    api::ServiceRequest request{.method = beast::http::verb::post,
                                .url = api::api_url(app, "/desktop/dictations"),
                                .bearer_token = access_token,
                                .body = body};
    constexpr std::string_view unreachable = "Could not reach Voxlet. Check your connection.";
    auto& client = api::service_client(app);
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
    if (!created->is_object() || !created->contains("id") || !(*created)["id"].is_string()) {
        co_return fail("The service returned an invalid recording session.");
    }
    co_return std::move(*created);
}

DictationStream::DictationStream(std::shared_ptr<net::WssStream> stream)
    : m_stream(std::move(stream)) {}

DictationStream::~DictationStream() {
    net::drop_websocket(*m_stream);
}

asio::awaitable<std::variant<std::unique_ptr<DictationStream>, OpenStreamFailure>>
open_stream(app::App& app, const boost::urls::url& url, const std::string& access_token) {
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

    const auto tls = api::service_client(app).tls_context();
    const auto could_not_open =
        "Could not open the recording connection. Check your connection and firewall.";
    if (!tls) {
        co_return OpenStreamFailure{Kind::ConnectionFailed, fail(could_not_open)};
    }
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
    co_return std::make_unique<DictationStream>(std::move(*opened));
}

asio::awaitable<Status> await_ready(app::App& app, DictationStream& stream) {
    auto& socket = stream.socket();
    beast::flat_buffer buffer;
    beast::get_lowest_layer(socket).expires_after(app.timings().stream_ready);
    auto [error, size] = co_await socket.async_read(buffer, as_values);
    beast::get_lowest_layer(socket).expires_never();
    std::string text;
    if (!error) {
        text = beast::buffers_to_string(buffer.data());
    } else if (error == websocket::error::closed) {
        text = std::string(socket.reason().reason.data(), socket.reason().reason.size());
    }
    if (!has_type(parse_object(text), "ready")) {
        co_return fail("The recording session was not ready. Please try again.");
    }
    co_return Status{};
}

asio::awaitable<Status> send_audio_frame(app::App& app, DictationStream& stream,
                                         std::span<const std::uint8_t> audio) {
    auto& socket = stream.socket();
    socket.binary(true);
    beast::get_lowest_layer(socket).expires_after(app.timings().frame_send);
    auto [error, size] =
        co_await socket.async_write(asio::buffer(audio.data(), audio.size()), as_values);
    beast::get_lowest_layer(socket).expires_never();
    if (error == beast::error::timeout) {
        co_return fail("Audio upload timed out. This recording was not submitted.");
    }
    if (error) {
        co_return fail("Audio upload was interrupted. This recording was not submitted.");
    }
    co_return Status{};
}

asio::awaitable<void> send_finish(DictationStream& stream) {
    auto& socket = stream.socket();
    socket.text(true);
    static constexpr std::string_view finish = R"({"type":"finish"})";
    (void)co_await socket.async_write(asio::buffer(finish.data(), finish.size()), as_values);
}

asio::awaitable<AwaitedResult> await_result(app::App& app, DictationStream& stream,
                                            Clock::time_point deadline,
                                            std::function<bool()> cancelled) {
    const auto executor = co_await asio::this_coro::executor;
    auto inbox = std::make_shared<Inbox>(executor);
    auto& socket = stream.socket();
    socket.control_callback([inbox](websocket::frame_type kind, beast::string_view) {
        // Pings are answered by the stream itself; a pong is a frame that earns a ping back.
        if (kind == websocket::frame_type::pong) {
            inbox->frames.emplace_back(std::nullopt);
            inbox->wake.cancel();
        }
    });
    asio::co_spawn(executor, read_frames(stream.shared(), inbox),
                   app::log_task_failure("the stream reader"));

    auto quiet_since = Clock::now();
    for (;;) {
        if (cancelled()) {
            co_return StreamCancelled{};
        }
        while (!inbox->frames.empty()) {
            auto frame = std::move(inbox->frames.front());
            inbox->frames.pop_front();
            quiet_since = Clock::now();
            if (!frame) {
                (void)co_await socket.async_ping({}, as_values);
                continue;
            }
            auto value = parse_object(*frame);
            if (has_type(value, "result")) {
                co_return value;
            }
        }
        if (inbox->ended) {
            co_return StreamLost{};
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            co_return StreamLost{};
        }
        const auto ping_due = quiet_since + app.timings().stream_ping;
        if (now >= ping_due) {
            quiet_since = now;
            (void)co_await socket.async_ping({}, as_values);
            continue;
        }
        inbox->wake.expires_at(std::min(ping_due, deadline));
        (void)co_await inbox->wake.async_wait(as_values);
    }
}

} // namespace voxlet::dictation
