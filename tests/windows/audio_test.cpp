#include "platform/windows/audio_wasapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace voxlet::platform {
namespace {

// The samples audio_feed.py plays into the test microphone: distinct values, so one sample
// tells where in the pattern the recording is.
constexpr int pattern_period = 65521;
// How many samples one play of the feed's file holds (one second).
constexpr int feed_length = 48000;
std::int16_t pattern(int index) {
    return static_cast<std::int16_t>((index * 7919 + 13) % pattern_period - 32760);
}

std::optional<AudioDevice> named(const std::vector<AudioDevice>& devices, const std::string& name) {
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [&](const AudioDevice& device) { return device.name == name; });
    return found == devices.end() ? std::nullopt : std::optional<AudioDevice>(*found);
}

// Wine lists the sound server's output monitors as capture devices too, and adds a default device
// of its own that follows the server's default; Windows has neither, so neither is checked here.
TEST(WasapiAudioSystem, MicrophonesAreListedByTheirNames) {
    WasapiAudioSystem audio;
    const auto devices = audio.input_devices();
    ASSERT_TRUE(devices) << devices.error().text();
    EXPECT_TRUE(named(*devices, "Voxlet Test Microphone"));
    const auto default_input = audio.default_input_device();
    ASSERT_TRUE(default_input);
    const auto config = audio.default_input_config(*default_input);
    ASSERT_TRUE(config) << config.error().text();
    EXPECT_GT(config->sample_rate, 0U);
    EXPECT_GT(config->channels, 0U);
}

TEST(WasapiAudioSystem, CaptureDeliversTheMicrophonesExactSamples) {
    WasapiAudioSystem audio;
    const auto devices = audio.input_devices();
    ASSERT_TRUE(devices);
    const auto microphone = named(*devices, "Voxlet Test Microphone");
    ASSERT_TRUE(microphone);

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::int16_t> samples;
    constexpr std::size_t wanted = 48000;
    auto stream = audio.open_input(
        *microphone, StreamConfig{48000, 1, SampleFormat::I16},
        [&](const AudioBuffer& buffer) {
            EXPECT_EQ(buffer.format, SampleFormat::I16);
            const std::lock_guard lock(mutex);
            const auto* first = reinterpret_cast<const std::int16_t*>(buffer.bytes.data());
            samples.insert(samples.end(), first, first + buffer.bytes.size() / 2);
            changed.notify_all();
        },
        [](const std::string& what) { ADD_FAILURE() << what; });
    ASSERT_TRUE(stream) << stream.error().text();
    ASSERT_TRUE((*stream)->start());
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20),
                                     [&] { return samples.size() >= wanted * 2; }))
            << "only " << samples.size() << " samples arrived";
    }
    stream->reset(); // no callback runs after this
    const std::size_t kept = samples.size();

    // Past the start, a stretch of the pattern arrives sample for sample. The feed plays its file
    // again and again with a pause between plays, and the pattern starts anew with each play, so
    // the stretch compared lies within one play: one that would run past the file's end is taken
    // from the next play instead.
    constexpr std::size_t compared = 2000;
    std::size_t start = wanted / 2;
    int index = 0;
    for (;;) {
        while (start < samples.size() && samples[start] == 0) {
            ++start;
        }
        ASSERT_LT(start + compared, samples.size()) << "no whole stretch of the feed arrived";
        index = 0;
        while (index < pattern_period && pattern(index) != samples[start]) {
            ++index;
        }
        ASSERT_LT(index, feed_length) << "sample " << samples[start] << " is not the feed's";
        if (static_cast<std::size_t>(feed_length - index) >= compared) {
            break;
        }
        start += static_cast<std::size_t>(feed_length - index);
    }
    std::size_t matching = 0;
    while (matching < compared &&
           samples[start + matching] == pattern(index + static_cast<int>(matching))) {
        ++matching;
    }
    EXPECT_EQ(matching, compared) << "the stretch from the feed's sample " << index << " broke";
    EXPECT_EQ(samples.size(), kept);
}

TEST(WasapiAudioSystem, PlaybackAsksForSamplesUntilDropped) {
    WasapiAudioSystem audio;
    const auto speakers = audio.default_output_device();
    ASSERT_TRUE(speakers);
    const auto config = audio.default_output_config(*speakers);
    ASSERT_TRUE(config);
    std::mutex mutex;
    std::condition_variable changed;
    int fills = 0;
    auto stream = audio.open_output(
        *speakers, StreamConfig{config->sample_rate, config->channels, SampleFormat::F32},
        [&](std::span<std::byte> out) {
            std::memset(out.data(), 0, out.size());
            const std::lock_guard lock(mutex);
            ++fills;
            changed.notify_all();
            return true;
        },
        [](const std::string& what) { ADD_FAILURE() << what; });
    ASSERT_TRUE(stream) << stream.error().text();
    ASSERT_TRUE((*stream)->start());
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return fills >= 3; }));
    lock.unlock();
    stream->reset();
}

} // namespace
} // namespace voxlet::platform
