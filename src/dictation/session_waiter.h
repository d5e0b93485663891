#pragma once

#include "audio/capture_event.h"
#include "base/result.h"
#include "dictation/dictation_protocol.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace voxlet::dictation {

using Clock = std::chrono::steady_clock;

// The stream once the set-up (create, remember, check, open, ready) has ended well.
struct ReadyStream {
    std::unique_ptr<DictationStream> stream;
    std::string dictation_id;
    std::uint64_t stream_limit = 0; // bytes
};
using SetupOutcome = Result<ReadyStream>;

// Wakes the session for whichever of its sources is ready: the set-up's outcome, a capture
// message, or the next tick of a ticker that catches up in bursts. Sources that are ready at once
// are taken in a random order so that none is starved. Capture messages are taken off the queue
// one at a time when the session looks (at the latest on the next tick), so the queue stays the
// only buffer (and its bound the only back-pressure) on the audio path, and no receiver ever waits
// on it: waking one would make the audio callback's send allocate.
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
    void keep_next_tick_armed();

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<audio::CaptureQueue> m_queue;
    std::chrono::milliseconds m_tick;
    Clock::time_point m_next_tick;
    std::minstd_rand m_random{std::random_device{}()};
};

} // namespace voxlet::dictation
