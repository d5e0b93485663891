#pragma once

#include "base/fixed_ring.h"
#include "base/sentence.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/experimental/basic_concurrent_channel.hpp>
#include <boost/asio/experimental/channel_traits.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace voxlet::audio {

// Upload audio: signed 16-bit little-endian PCM, one channel, 16,000 samples per second.
inline constexpr std::uint32_t upload_sample_rate = 16000;
inline constexpr std::size_t upload_bytes_per_second = 32000;

class ChunkPool;

// The messages of one capture run, in the order a run can send them. `Stopped` is always the
// last message of a run; a `Chunk` or `Level` may arrive before `Started`, because the audio
// callback starts queueing while the capture thread is still announcing the start.
namespace capture {

// The microphone runs; audio follows.
struct Started {};
// Upload audio converted from one device buffer (a few hundred bytes, following the device period).
// A chunk made with a pool gives its buffer back to it when dropped, for the audio callback to
// reuse; a copy is a chunk of its own without a pool.
struct Chunk {
    Chunk() = default;
    explicit Chunk(std::vector<std::uint8_t> audio, std::shared_ptr<ChunkPool> pool = nullptr);
    Chunk(const Chunk& other);
    Chunk& operator=(const Chunk& other);
    Chunk(Chunk&& other) noexcept;
    Chunk& operator=(Chunk&& other) noexcept;
    ~Chunk();

    std::vector<std::uint8_t> bytes;

private:
    void give_back();

    std::shared_ptr<ChunkPool> m_pool;
};
// The peak absolute amplitude (0 to about 1) of one device buffer, about every 67 ms.
struct Level {
    float peak = 0.0f;
};
// A failure for the user. The run's thread sends at most one; its callbacks may add more.
struct Failed {
    Sentence sentence;
};
// The run has ended.
struct Stopped {};

} // namespace capture

using CaptureEvent = std::variant<capture::Started, capture::Chunk, capture::Level, capture::Failed,
                                  capture::Stopped>;

// At most this many messages wait in a capture queue; it is the only back-pressure on the audio
// path.
inline constexpr std::size_t capture_queue_capacity = 256;

// The channel's own traits, except that its waiting messages sit in a ring with room for a whole
// queue, made with the queue, so a message queued by the audio callback never allocates.
template <typename... Signatures>
struct CaptureQueueTraits : boost::asio::experimental::channel_traits<Signatures...> {
    template <typename... Other> struct rebind { using other = CaptureQueueTraits<Other...>; };
    template <typename Element> struct container {
        using type = FixedRing<Element, capture_queue_capacity>;
    };
};

// The bounded queue between a capture run and its dictation session. The run sends, the session
// takes messages with `try_receive` when it looks (a receiver waiting on the queue would make the
// audio callback's send allocate its wake-up). The audio callback only ever uses `try_send`; the
// capture thread uses blocking sends. When the session stops reading it closes the queue, which
// makes pending and later sends return at once, so a run never hangs on a session that has gone.
using CaptureQueue = boost::asio::experimental::basic_concurrent_channel<
    boost::asio::any_io_executor, CaptureQueueTraits<>,
    void(boost::system::error_code, CaptureEvent)>;

// A new capture queue whose receivers complete on `executor` (the session's executor).
std::shared_ptr<CaptureQueue> make_capture_queue(const boost::asio::any_io_executor& executor);

// The queue is used through the functions below; at -O2 GCC 12 reports a false "may be used
// uninitialized" inside the channel's message moves, and they silence it in one place.

// Queues `event` without waiting; false when the queue is full or closed.
bool try_send(CaptureQueue& queue, CaptureEvent event);

// How often a blocking send looks again while the queue is full.
inline constexpr std::chrono::milliseconds full_queue_retry{2};

// Queues `event`, waiting while the queue is full; drops it silently when the queue is or becomes
// closed. For ordinary threads only, never for an audio callback.
void send_blocking(CaptureQueue& queue, CaptureEvent event);

// The next message if one is waiting; none otherwise.
std::optional<CaptureEvent> try_receive(CaptureQueue& queue);

} // namespace voxlet::audio
