#pragma once

#include "audio/capture_event.h"
#include "base/result.h"
#include "dictation/active_dictation.h"
#include "dictation/dictation_protocol.h"
#include "settings/settings.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

using Clock = std::chrono::steady_clock;

// The stream once the set-up (create, remember, check, open, ready) has ended well.
struct ReadyStream {
    std::unique_ptr<DictationStream> stream;
    std::string dictation_id;
    std::uint64_t stream_limit = 0; // bytes
};
using SetupOutcome = Result<ReadyStream>;

// What one dictation's session knows while it runs. Lives inside the session task.
struct SessionContext {
    app::App& app;
    std::shared_ptr<ActiveDictation> active;
    std::string access_token;
    settings::Settings settings;
    std::uint64_t allowance_seconds = 0;
    std::shared_ptr<audio::CaptureQueue> queue;
    Clock::time_point capture_start;
    Clock::time_point last_level_sent;
    bool capture_ended = false;

    [[nodiscard]] bool cancelled() const { return active->cancelled.load(); }
    void stop() const { active->stop->store(true); }

    // The handling of `Started`, `Level` and `Stopped` shared by the warm start and streaming.
    void on_started();
    void on_level(float peak);
    void on_stopped();
};

// Wakes the session for whichever of its sources is ready: the set-up's outcome, a capture
// message, or the next tick of a ticker that catches up in bursts. Sources that are ready at once
// are taken in a random order so that none is starved. A small pump takes one capture message at
// a time off the queue and waits until the session has taken it, so the queue stays the only
// buffer (and its bound the only back-pressure) on the audio path.
class SessionWaiter {
public:
    enum class Source { Setup, Capture, Tick };
    struct Wakeup {
        Source source = Source::Tick;
        std::optional<audio::CaptureEvent> event;
        std::shared_ptr<SetupOutcome> setup;
    };

    SessionWaiter(const boost::asio::any_io_executor& executor,
                  std::shared_ptr<audio::CaptureQueue> queue, std::chrono::milliseconds tick);
    ~SessionWaiter();
    SessionWaiter(const SessionWaiter&) = delete;
    SessionWaiter& operator=(const SessionWaiter&) = delete;

    // Hands over the set-up's outcome; call on the session's executor.
    void deliver_setup(std::shared_ptr<SetupOutcome> outcome);

    boost::asio::awaitable<Wakeup> next();

    struct Shared;

private:
    std::optional<Wakeup> poll(Source source);

    std::shared_ptr<Shared> m_shared;
    std::chrono::milliseconds m_tick;
    Clock::time_point m_next_tick;
    std::minstd_rand m_random{std::random_device{}()};
};

// Steps 4 to 9 of running a dictation: everything it takes to get a ready stream.
boost::asio::awaitable<SetupOutcome> set_up_stream(SessionContext& context);

// Records into a buffer while the set-up runs; answers the ready stream and the buffered audio,
// or the sentence that ends the dictation (a capture failure before a cancel before a set-up
// failure).
struct WarmStart {
    ReadyStream ready;
    std::vector<std::uint8_t> buffer;
};
boost::asio::awaitable<Result<WarmStart>> warm_start(SessionContext& context,
                                                     SessionWaiter& waiter);

// The longest warm-start buffer: 120 seconds of audio.
inline constexpr std::uint64_t warm_start_buffer_limit = 3'840'000;

inline constexpr const char* recording_cancelled = "Recording cancelled. No audio time was used.";
inline constexpr const char* dictation_cancelled =
    "Dictation cancelled. Completed audio may already have used time.";

} // namespace voxlet::dictation
