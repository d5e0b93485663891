#pragma once

#include "audio/capture_event.h"
#include "audio/chunk_pool.h"
#include "audio/resampler.h"
#include "platform/audio.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace voxlet::audio {

// Buffers a capture run keeps for reuse: a whole queue of chunks, the one being filled and the few
// the session holds while it works on them.
inline constexpr std::size_t chunk_pool_places = capture_queue_capacity + 8;

// The data callback of one capture stream: mixes each device buffer down to one channel, measures
// its peak, resamples it to upload audio and queues the result. It runs on the audio library's
// thread and never waits: every send is a try-send, and a refused chunk ends the run instead of
// dropping audio quietly. Once the session has given a few chunks back it allocates nothing: the
// chunks' buffers come from the run's pool and the queue keeps its messages in room of its own.
class CaptureCallback {
public:
    CaptureCallback(const platform::StreamConfig& config, std::shared_ptr<std::atomic<bool>> stop,
                    std::shared_ptr<CaptureQueue> queue,
                    std::shared_ptr<std::atomic<bool>> upload_fell_behind);

    void operator()(const platform::AudioBuffer& buffer);

    // Frames between two `Level` messages: the source rate divided by 15 (about 67 ms).
    static std::uint64_t level_interval(std::uint32_t source_rate) { return source_rate / 15u; }

private:
    template <typename Sample, typename Convert>
    void process(const platform::AudioBuffer& buffer, Convert to_float);

    std::shared_ptr<std::atomic<bool>> m_stop;
    std::shared_ptr<CaptureQueue> m_queue;
    std::shared_ptr<std::atomic<bool>> m_upload_fell_behind;
    std::uint16_t m_channels;
    Resampler m_resampler;
    std::uint64_t m_level_interval;
    std::uint64_t m_frames_since_level = 0;
    std::shared_ptr<ChunkPool> m_pool;
    std::vector<std::uint8_t> m_chunk;
};

} // namespace voxlet::audio
