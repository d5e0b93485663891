/*
 * Synthesises short two-tone cues and plays them on one background thread. `play` queues a request
 * under the mutex and starts the thread on first use; `run` takes requests in order and calls
 * `play_now`, which opens an output stream whose fill callback renders the samples. The stopping
 * flag shares that mutex and ends the loop, discarding cues that still wait.
 */
#include "audio/cue_player.h"

#include "audio/devices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace voxlet::audio {

namespace {

constexpr double tone_length = 0.075;
constexpr double rise = 0.008;
constexpr double fall = 0.025;
constexpr double amplitude = 0.12;

// `offset` moves the signed value into an unsigned format: with 32768, silence becomes 32768 and
// the lowest value 0. The upper clamp is needed because 1.0 scales to 32768, one more than a
// signed 16-bit sample holds.
template <typename Sample> Sample integer_sample(float value, int offset) {
    const float scaled = std::clamp(value * 32768.0f, -32768.0f, 32767.0f);
    return static_cast<Sample>(static_cast<int>(scaled) + offset);
}

} // namespace

float cue_value(Cue cue, double seconds) {
    if (seconds < 0.0 || seconds >= 2 * tone_length) {
        return 0.0f;
    }
    const bool first_tone = seconds < tone_length;
    // Comparing the two conditions swaps the order for the stop cue: at 0.1 s, in the second tone,
    // the start cue gives 880 Hz and the stop cue 660 Hz.
    const double frequency = (cue == Cue::Start) == first_tone ? 660.0 : 880.0;
    const double into_tone = std::fmod(seconds, tone_length);
    // At 4 ms into a tone the rise factor is 0.5 and the fall factor 1; at 70 ms the fall factor
    // is 5/25 = 0.2. Both tones start and end at zero, so the change of frequency causes no jump.
    const double envelope =
        std::min(into_tone / rise, 1.0) * std::clamp((tone_length - into_tone) / fall, 0.0, 1.0);
    return static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * seconds) * amplitude *
                              envelope);
}

std::uint64_t render_cue(Cue cue, const platform::StreamConfig& config, std::uint64_t first_frame,
                         std::span<std::byte> out) {
    using enum platform::SampleFormat;
    const std::size_t sample_size = config.format == F32 ? sizeof(float) : sizeof(std::int16_t);
    const std::size_t channels = std::max<std::size_t>(config.channels, 1);
    // Bytes after the last whole frame stay untouched: 1030 bytes of two-channel F32 give 128
    // frames and leave 6 bytes.
    const std::size_t frames = out.size() / (sample_size * channels);
    std::byte* cursor = out.data();
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double seconds =
            static_cast<double>(first_frame + frame) / static_cast<double>(config.sample_rate);
        const float value = cue_value(cue, seconds);
        for (std::size_t channel = 0; channel < channels; ++channel) {
            if (config.format == F32) {
                std::memcpy(cursor, &value, sizeof value);
            } else if (config.format == I16) {
                const auto sample = integer_sample<std::int16_t>(value, 0);
                std::memcpy(cursor, &sample, sizeof sample);
            } else {
                const auto sample = integer_sample<std::uint16_t>(value, 32768);
                std::memcpy(cursor, &sample, sizeof sample);
            }
            cursor += sample_size;
        }
    }
    return frames;
}

CuePlayer::~CuePlayer() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CuePlayer::play(platform::AudioSystem& audio, Cue cue) {
    {
        std::lock_guard lock(m_mutex);
        // The cue now playing has already left the queue and does not count towards the limit.
        if (m_stopping || m_pending.size() >= cue_queue_capacity) {
            return;
        }
        m_pending.push_back({&audio, cue});
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { run(); });
        }
    }
    m_wake.notify_one();
}

void CuePlayer::run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return m_stopping || !m_pending.empty(); });
        if (m_stopping) {
            return;
        }
        const Request request = m_pending.front();
        m_pending.pop_front();
        // Released while the cue sounds, so `play` can queue more cues without waiting for it.
        lock.unlock();
        play_now(request);
        lock.lock();
    }
}

void CuePlayer::play_now(const Request& request) {
    auto& audio = *request.audio;
    const auto device = audio.default_output_device();
    if (!device) {
        return;
    }
    const auto config = audio.default_output_config(*device);
    if (!config || !is_supported_format(config->format) || config->sample_rate == 0) {
        return;
    }
    auto fill = [cue = request.cue, config = *config,
                 next_frame = std::uint64_t{0}](std::span<std::byte> out) mutable {
        // The count carries on from one call to the next, which keeps the phase continuous; past
        // the cue's end the frames are silence.
        next_frame += render_cue(cue, config, next_frame, out);
        return true;
    };
    auto stream = audio.open_output(*device, *config, std::move(fill), [](const std::string&) {});
    if (!stream) {
        return;
    }
    (void)(*stream)->start();
    // The stream is dropped after the hold even when the player is shutting down, so a cue never
    // outlives its 165 ms.
    std::unique_lock lock(m_mutex);
    // A wake-up from `play` does not shorten the hold; only shutdown does.
    m_wake.wait_for(lock, cue_hold, [&] { return m_stopping; });
}

} // namespace voxlet::audio
