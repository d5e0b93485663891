#include "audio/capture_callback.h"

#include "audio/capture_messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace voxlet::audio {

CaptureCallback::CaptureCallback(const platform::StreamConfig& config,
                                 std::shared_ptr<std::atomic<bool>> stop,
                                 std::shared_ptr<CaptureQueue> queue,
                                 std::shared_ptr<std::atomic<bool>> upload_fell_behind)
    : m_stop(std::move(stop)), m_queue(std::move(queue)),
      m_upload_fell_behind(std::move(upload_fell_behind)),
      m_channels(std::max<std::uint16_t>(config.channels, 1)), m_resampler(config.sample_rate),
      m_level_interval(level_interval(config.sample_rate)),
      m_pool(std::make_shared<ChunkPool>(chunk_pool_places)), m_chunk(m_pool->take()) {}

void CaptureCallback::operator()(const platform::AudioBuffer& buffer) {
    switch (buffer.format) {
    case platform::SampleFormat::I16:
        process<std::int16_t>(buffer,
                              [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
        break;
    case platform::SampleFormat::U16:
        process<std::uint16_t>(buffer, [](std::uint16_t u) {
            return static_cast<float>(static_cast<int>(u) - 32768) / 32768.0f;
        });
        break;
    case platform::SampleFormat::F32:
        // A sample that is not a finite number (a broken driver) is silence, so it cannot
        // spread through the mix and the resampler's interpolation.
        process<float>(buffer, [](float f) { return std::isfinite(f) ? f : 0.0f; });
        break;
    case platform::SampleFormat::Other:
        break;
    }
}

template <typename Sample, typename Convert>
void CaptureCallback::process(const platform::AudioBuffer& buffer, Convert to_float) {
    if (m_stop->load()) {
        return;
    }
    const std::size_t samples = buffer.bytes.size() / sizeof(Sample);
    // A trailing incomplete frame is ignored, not carried into the next buffer.
    const std::size_t frames = samples / m_channels;
    const std::byte* data = buffer.bytes.data();
    float peak = 0.0f;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        float sum = 0.0f;
        for (std::size_t channel = 0; channel < m_channels; ++channel) {
            Sample sample;
            // Device buffers carry no alignment promise, so each sample is copied out.
            std::memcpy(&sample, data + (frame * m_channels + channel) * sizeof(Sample),
                        sizeof(Sample));
            sum += to_float(sample);
        }
        const float mono = sum / static_cast<float>(m_channels);
        peak = std::max(peak, std::fabs(mono));
        m_resampler.push(mono, m_chunk);
    }

    m_frames_since_level += frames;
    if (m_frames_since_level >= m_level_interval) {
        // A refused level is simply lost; the meter catches up with the next one.
        (void)try_send(*m_queue, capture::Level{peak});
        m_frames_since_level = 0;
    }

    if (m_chunk.empty()) {
        return;
    }
    capture::Chunk chunk(std::exchange(m_chunk, m_pool->take()), m_pool);
    if (!try_send(*m_queue, std::move(chunk))) {
        // The session fell a whole queue behind: fail the run rather than upload audio with a gap.
        m_upload_fell_behind->store(true);
        (void)try_send(*m_queue, capture::Failed{Sentence(messages::upload_fell_behind)});
        m_stop->store(true);
    }
}

} // namespace voxlet::audio
