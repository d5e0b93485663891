#include "audio/capture_callback.h"
#include "audio/resampler.h"

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using namespace voxlet;

// One second of a 440 Hz tone at `rate`, interleaved over `channels`.
std::vector<float> tone_second(std::uint32_t rate, std::uint16_t channels) {
    std::vector<float> samples(std::size_t{rate} * channels);
    for (std::size_t frame = 0; frame < rate; ++frame) {
        const auto value = static_cast<float>(
            0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(frame) / rate));
        for (std::size_t channel = 0; channel < channels; ++channel) {
            samples[frame * channels + channel] = value;
        }
    }
    return samples;
}

// Seconds of audio resampled per second of CPU: the resampler's speed as a multiple of real time.
void resampler_speed(benchmark::State& state) {
    const auto rate = static_cast<std::uint32_t>(state.range(0));
    const auto input = tone_second(rate, 1);
    std::vector<std::uint8_t> out;
    out.reserve(audio::upload_bytes_per_second + 4);
    for (auto _ : state) {
        audio::Resampler resampler(rate);
        out.clear();
        for (float sample : input) {
            resampler.push(sample, out);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(resampler_speed)->Arg(48000)->Arg(44100)->Arg(16000)->Unit(benchmark::kMicrosecond);

// The whole data callback (mix-down, peak, resampling, level and chunk messages) fed one second of
// audio in 10 ms device buffers; reports the CPU time it costs per second of audio.
void capture_path_cost(benchmark::State& state) {
    const auto rate = static_cast<std::uint32_t>(state.range(0));
    const auto channels = static_cast<std::uint16_t>(state.range(1));
    const auto second = tone_second(rate, channels);
    std::vector<std::byte> bytes(second.size() * sizeof(float));
    std::memcpy(bytes.data(), second.data(), bytes.size());
    const std::size_t buffer_bytes = std::size_t{rate} / 100 * channels * sizeof(float);

    boost::asio::io_context context;
    auto queue = audio::make_capture_queue(context.get_executor());
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto fell_behind = std::make_shared<std::atomic<bool>>(false);
    audio::CaptureCallback callback({rate, channels, platform::SampleFormat::F32}, stop, queue,
                                    fell_behind);
    for (auto _ : state) {
        for (std::size_t offset = 0; offset + buffer_bytes <= bytes.size();
             offset += buffer_bytes) {
            callback({platform::SampleFormat::F32, std::span(bytes).subspan(offset, buffer_bytes)});
            // The session's side: take what was queued so the queue never fills.
            while (audio::try_receive(*queue)) {
            }
        }
    }
    if (stop->load()) {
        state.SkipWithError("the capture queue overflowed");
    }
    state.counters["cpu_per_audio_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(capture_path_cost)
    ->Args({48000, 2})
    ->Args({44100, 1})
    ->Args({16000, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
