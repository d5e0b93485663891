#pragma once

#include "base/result.h"
#include "dictation/service_replies.h"
#include "dictation/upload_watchdog.h"
#include "net/websocket_client.h"

#include <boost/asio/awaitable.hpp>
#include <boost/url/url.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <variant>

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

// Frames carry at most half a second of audio.
inline constexpr std::size_t max_frame_bytes = 16000;

// Creates the dictation on the service; a request that got no response is sent once more, so
// the service sees it at most twice. Answers the created dictation or the sentence for the user.
boost::asio::awaitable<Result<CreatedDictation>>
create_dictation(app::App& app, api::ServiceClient& client, const std::string& access_token,
                 const std::string& request_id, const std::string& language);

// The audio stream of one dictation. Dropping it closes the connection without a closing
// handshake, also after a result.
class DictationStream {
public:
    explicit DictationStream(std::shared_ptr<net::WssStream> stream);
    ~DictationStream();
    DictationStream(const DictationStream&) = delete;
    DictationStream& operator=(const DictationStream&) = delete;

    net::WssStream& socket() { return *m_stream; }
    const std::shared_ptr<net::WssStream>& shared() { return m_stream; }

private:
    std::shared_ptr<net::WssStream> m_stream;
};

struct OpenStreamFailure {
    enum class Kind {
        TimedOut,         // the 12-second limit passed
        RequestUnusable,  // the handshake request or its header could not be built
        ConnectionFailed, // connecting or a handshake failed
    };
    Kind kind = Kind::ConnectionFailed;
    Sentence sentence;
};

// Connects to the checked stream URL and completes the opening handshake with the bearer token,
// within the stream-open limit of the timing table, trusting what `client` trusts.
boost::asio::awaitable<std::variant<std::unique_ptr<DictationStream>, OpenStreamFailure>>
open_stream(app::App& app, const api::ServiceClient& client, const boost::urls::url& url,
            const std::string& access_token);

// Waits at most `limit` for the service's first message, which must be {"type":"ready"}.
boost::asio::awaitable<Status> await_ready(DictationStream& stream,
                                           std::chrono::milliseconds limit);

// Sends one binary frame of at most 16,000 bytes, within the watchdog's limit.
boost::asio::awaitable<Status> send_audio_frame(DictationStream& stream,
                                                std::span<const std::uint8_t> audio,
                                                UploadWatchdog& watchdog);

// A watchdog for the audio writes of `stream` that closes its connection when one runs out of
// time; make it on the executor the writes run on.
std::unique_ptr<UploadWatchdog> watch_uploads(DictationStream& stream,
                                              const boost::asio::any_io_executor& executor,
                                              std::chrono::milliseconds limit);

// Sends the end of audio within `limit`; a failure shows up while waiting for the result.
boost::asio::awaitable<void> send_finish(DictationStream& stream, std::chrono::milliseconds limit);

struct StreamLost {};
struct StreamCancelled {};
using AwaitedResult = std::variant<DictationResult, StreamLost, StreamCancelled>;

struct ResultWait {
    std::chrono::steady_clock::time_point deadline;
    std::chrono::milliseconds ping_interval; // quiet time before the client pings
    std::chrono::milliseconds write_limit;   // how long one ping may take to go out
};

// Reads until a result message arrives, the stream is lost, the deadline passes (lost) or
// `cancelled` says so. Pings the service after every quiet interval in which nothing was heard
// or sent; pings and pongs from the service count as heard and are never answered with a ping.
boost::asio::awaitable<AwaitedResult> await_result(DictationStream& stream, ResultWait wait,
                                                   std::function<bool()> cancelled);

} // namespace voxlet::dictation
