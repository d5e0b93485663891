#include "dictation/capture_source.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <thread>

namespace voxlet::dictation {

namespace {

constexpr std::uint64_t bytes_per_second = audio::upload_bytes_per_second;

// 440 Hz at 16,000 samples per second repeats exactly every 400 samples (11 periods).
constexpr std::size_t tone_cycle = 400;

// One cycle of a 440 Hz tone at about a quarter of full scale, as the little-endian bytes of its
// samples: loud enough to count as speech for the service, and the same for every run so a
// receiver can check the bytes. Computed once and copied in runs, so the source costs next to
// nothing beside the client it feeds: a benchmark of the client's CPU per second of audio must
// not count a sine, or a loop, per sample.
const std::array<std::uint8_t, 2 * tone_cycle>& tone_cycle_bytes() {
    static const auto bytes = [] {
        std::array<std::uint8_t, 2 * tone_cycle> cycle{};
        for (std::size_t i = 0; i < tone_cycle; ++i) {
            const double t = static_cast<double>(i) / audio::upload_sample_rate;
            const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(
                std::lround(8000.0 * std::sin(2 * std::numbers::pi * 440 * t))));
            cycle[2 * i] = static_cast<std::uint8_t>(sample & 0xff);
            cycle[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
        }
        return cycle;
    }();
    return bytes;
}

void append_audio(std::vector<std::uint8_t>& out, std::uint64_t first_byte, std::uint64_t count,
                  SyntheticCaptureSource::Signal signal) {
    if (signal != SyntheticCaptureSource::Signal::Tone) {
        out.resize(out.size() + count, 0);
        return;
    }
    const auto& cycle = tone_cycle_bytes();
    out.reserve(out.size() + count);
    auto at = static_cast<std::size_t>(first_byte % cycle.size());
    while (count > 0) {
        const auto run = std::min<std::uint64_t>(count, cycle.size() - at);
        const auto* from = cycle.data() + at;
        out.insert(out.end(), from, from + run);
        count -= run;
        at = 0;
    }
}

void run_synthetic(const SyntheticCaptureSource::Options& options,
                   const audio::CaptureRequest& request) {
    using namespace audio::capture;
    auto& queue = *request.events;
    auto& stop = *request.stop;
    if (options.start_delay.count() > 0) {
        std::this_thread::sleep_for(options.start_delay);
    }
    if (options.fail_to_open) {
        audio::send_blocking(queue, Failed{*options.fail_to_open});
        return;
    }
    // A stop during the start delay ends the run without Started.
    if (stop.load()) {
        return;
    }
    audio::send_blocking(queue, Started{});
    const auto chunk_bytes =
        static_cast<std::uint64_t>(options.chunk_duration.count()) * bytes_per_second / 1000;
    std::uint64_t produced = 0;
    auto next = std::chrono::steady_clock::now();
    while (!stop.load()) {
        for (unsigned i = 0; i < std::max(1U, options.speed) && !stop.load(); ++i) {
            // Checked between chunks, so the failure can come late: with 640-byte chunks and a
            // limit of 1000 it is sent at 1280. It precedes the stop check, so it wins when both
            // limits are reached.
            if (options.fail_after_bytes && produced >= *options.fail_after_bytes) {
                audio::send_blocking(queue, Failed{options.failure.value_or(Sentence(
                                                "Microphone disconnected. Check your input "
                                                "device and permissions."))});
                return;
            }
            if (options.stop_after_bytes && produced >= *options.stop_after_bytes) {
                stop.store(true);
                break;
            }
            auto count = chunk_bytes;
            if (options.stop_after_bytes) {
                // The check above leaves produced below the limit, so this subtraction cannot
                // wrap. With 640-byte chunks, a limit of 1000 gives 640 and then 360.
                count = std::min(count, *options.stop_after_bytes - produced);
            }
            Chunk chunk;
            append_audio(chunk.bytes, produced, count, options.signal);
            produced += count;
            // Like the audio callback, never wait for the session: a full queue means the session
            // fell behind and the recording cannot be submitted.
            if (!audio::try_send(queue, std::move(chunk))) {
                stop.store(true);
                audio::send_blocking(queue, Failed{Sentence("Audio upload fell behind. Please try "
                                                            "again.")});
                return;
            }
            (void)audio::try_send(
                queue,
                Level{options.signal == SyntheticCaptureSource::Signal::Tone ? 0.25F : 0.0F});
        }
        if (stop.load()) {
            break; // no need to wait out the chunk: the run ends now
        }
        // Advancing from the previous due time, not from now, keeps delays from adding up; a late
        // round does not sleep and so catches up.
        next += options.chunk_duration;
        std::this_thread::sleep_until(next);
    }
}

} // namespace

void MicrophoneCaptureSource::start(audio::CaptureRequest request) {
    audio::start_capture(m_audio, m_cues, m_runs, std::move(request));
}

void SyntheticCaptureSource::start(audio::CaptureRequest request) {
    m_runs.start([options = m_options, request = std::move(request)] {
        run_synthetic(options, request);
        audio::send_blocking(*request.events, audio::capture::Stopped{});
    });
}

std::vector<std::uint8_t> SyntheticCaptureSource::tone_bytes(std::uint64_t count) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count);
    append_audio(bytes, 0, count, Signal::Tone);
    return bytes;
}

} // namespace voxlet::dictation
