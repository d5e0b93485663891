/*
 * Follows captured audio from raw device bytes to the 16 kHz, 16-bit samples put on the queue. The
 * quantizer and the resampler are tested alone first; then CaptureCallback is called directly with
 * buffers, and the fixture drains the queue to see which events came out. The callback and the
 * test share two flags: stop, which makes the callback drop buffers, and fell_behind, which is
 * raised together with stop when the queue refuses a chunk. Many expected samples are computed
 * with quantize_sample, so its own table of exact values comes first.
 */
#include "audio/capture_callback.h"
#include "audio/resampler.h"
#include "support/capture_queue_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace voxlet::audio {
namespace {

using platform::SampleFormat;
using testing::CaptureQueueHarness;

// Joins byte pairs with the low byte first; a trailing odd byte is ignored. The bytes are widened
// to int before the shift, so 0x01, 0x80 gives 0x8001, which the cast turns into -32767.
std::vector<std::int16_t> samples_of(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        samples.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return samples;
}

// Copies the samples in the machine's own byte order, without any conversion.
template <typename Sample> std::vector<std::byte> bytes_of(const std::vector<Sample>& samples) {
    std::vector<std::byte> bytes(samples.size() * sizeof(Sample));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

TEST(Quantizer, ScalesByFullRangeAndNeverReachesTheNegativeEnd) {
    // The value is limited to -1..1, multiplied by 32767 and cut toward zero: 0.5 gives 16383.5
    // and so 16383, and -0.5 gives -16383. The lowest result is therefore -32767.
    const struct {
        float in;
        std::int16_t out;
    } cases[] = {
        {1.0f, 32767},    {-1.0f, -32767},    {0.0f, 0},       {0.5f, 16383},
        {-0.5f, -16383},  {3.0f, 32767},      {-3.0f, -32767}, {-0.00001f, 0},
        {1.0001f, 32767}, {-1.0001f, -32767}, {0.25f, 8191},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quantize_sample(c.in), c.out) << "input " << c.in;
    }
}

TEST(Quantizer, TurnsANaNIntoSilence) {
    // A limit built on comparisons can let NaN through, and converting NaN to an integer is
    // undefined in C++, so it needs a case of its own.
    EXPECT_EQ(quantize_sample(std::nanf("")), 0);
    EXPECT_EQ(quantize_sample(-std::nanf("")), 0);
}

// A ramp survives linear interpolation exactly, so output k must equal the ramp at k × step.
TEST(Resampler, PlacesOutputSampleKAtInputPositionKTimesStep) {
    // An output appears once the inputs around its position have arrived. At 44100 Hz the step is
    // 44100 / 16000 = 2.75625: 441 inputs give outputs 0 to 159, the last at about 438.24, while
    // output 160 would need input 441, one past the end.
    const struct {
        std::uint32_t rate;
        std::size_t inputs;
        std::size_t outputs;
    } cases[] = {
        {48000, 300, 100},
        {16000, 300, 300},
        {44100, 441, 160},
        {44100, 44100, 16000},
    };
    for (const auto& c : cases) {
        Resampler resampler(c.rate);
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < c.inputs; ++i) {
            // Dividing by the input count keeps the ramp below 1, so the quantizer's limit never
            // bends it.
            resampler.push(static_cast<float>(i) / static_cast<float>(c.inputs), out);
        }
        const auto samples = samples_of(out);
        ASSERT_EQ(samples.size(), c.outputs) << "rate " << c.rate;
        const double step = c.rate / 16000.0;
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const double expected =
                static_cast<double>(k) * step / static_cast<double>(c.inputs) * 32767.0;
            // One unit of slack covers the cut toward zero in the quantizer and float rounding.
            EXPECT_NEAR(samples[k], expected, 1.0) << "rate " << c.rate << " sample " << k;
        }
    }
}

TEST(Resampler, At48kHzTakesEveryThirdSampleAndAt16kHzEverySample) {
    // At 48 kHz the step is 3, so inputs 0, 3 and 6 are taken and the 0.9 values between them must
    // leave no trace.
    const std::vector<float> input{0.1f, 0.9f, 0.9f, 0.2f, 0.9f, 0.9f, -0.3f};
    for (const auto& [rate, expected] : std::vector<std::pair<std::uint32_t, std::vector<float>>>{
             {48000, {0.1f, 0.2f, -0.3f}}, {16000, input}}) {
        Resampler resampler(rate);
        std::vector<std::uint8_t> out;
        for (float x : input) {
            resampler.push(x, out);
        }
        std::vector<std::int16_t> wanted;
        for (float x : expected) {
            wanted.push_back(quantize_sample(x));
        }
        EXPECT_EQ(samples_of(out), wanted) << "rate " << rate;
    }
}

TEST(Resampler, At44100HzBlendsTheTwoNeighbours) {
    Resampler resampler(44100);
    std::vector<std::uint8_t> out;
    // Output 1 falls between inputs 2 and 3, so it has to wait for the fourth sample. Output 2
    // would lie at 5.5125, out of reach, which leaves two samples.
    for (float x : {0.0f, 0.0f, 0.4f, 0.8f}) {
        resampler.push(x, out);
    }
    // Output 1 lies at 2.75625: 0.4 + 0.75625 × (0.8 − 0.4).
    const auto samples = samples_of(out);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[1], quantize_sample(0.4f + 0.75625f * 0.4f));
}

struct CallbackFixture : ::testing::Test {
    CaptureCallback make(std::uint32_t rate, std::uint16_t channels) {
        return CaptureCallback(platform::StreamConfig{rate, channels, SampleFormat::F32},
                               harness.stop, harness.queue, fell_behind);
    }
    // Takes what is ready without waiting for more, returns the descriptions and keeps the events
    // themselves. Describing comes before moving, since a moved-from event may have lost its
    // content. The events list grows from call to call, so a test that wants index 0 to mean its
    // latest buffer clears it first.
    std::vector<std::string> queued() {
        std::vector<std::string> out;
        while (harness.queue->ready()) {
            if (auto event = harness.next()) {
                out.push_back(testing::describe(*event));
                events.push_back(std::move(*event));
            }
        }
        return out;
    }
    // at() and std::get throw for a missing index or an event that is not a Chunk, which fails the
    // test.
    std::vector<std::int16_t> chunk_samples(std::size_t index) {
        return samples_of(std::get<capture::Chunk>(events.at(index)).bytes);
    }

    CaptureQueueHarness harness;
    std::shared_ptr<std::atomic<bool>> fell_behind = std::make_shared<std::atomic<bool>>(false);
    std::vector<CaptureEvent> events;
};

TEST_F(CallbackFixture, MixesChannelsDownInEachSampleFormat) {
    // Integer samples are scaled by 32768, and U16 is first centred on 32768. The I16 pair becomes
    // 0.25 and -0.5, average -0.125; the U16 pair becomes 0.5 and 0, average 0.25.
    const struct {
        SampleFormat format;
        std::vector<std::byte> frame;
        float mono;
    } cases[] = {
        {SampleFormat::F32, bytes_of<float>({0.2f, 0.6f}), 0.4f},
        {SampleFormat::I16, bytes_of<std::int16_t>({8192, -16384}), -0.125f},
        {SampleFormat::U16, bytes_of<std::uint16_t>({49152, 32768}), 0.25f},
    };
    for (const auto& c : cases) {
        events.clear();
        CaptureCallback callback(platform::StreamConfig{16000, 2, c.format}, harness.stop,
                                 harness.queue, fell_behind);
        callback({c.format, c.frame});
        ASSERT_EQ(queued(), std::vector<std::string>{"Chunk"});
        EXPECT_EQ(chunk_samples(0), std::vector<std::int16_t>{quantize_sample(c.mono)});
    }
}

// A broken driver's non-finite sample is silence and does not spoil its neighbours through the
// mix, the level or the resampler's interpolation.
TEST_F(CallbackFixture, NonFiniteFloatSamplesAreSilence) {
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY};
    for (const float sample : bad) {
        events.clear();
        auto callback = make(48000, 2);
        std::vector<float> frames;
        // Frame 2 carries the bad sample in its first channel. At 48 kHz the outputs come from
        // frames 0 and 3, so both must stay at 0.5. A NaN kept in frame 2 could still spoil the
        // output at frame 3, because NaN times a weight of zero is NaN.
        for (int frame = 0; frame < 6; ++frame) {
            frames.push_back(frame == 2 ? sample : 0.5f);
            frames.push_back(0.5f);
        }
        callback({SampleFormat::F32, bytes_of(frames)});
        ASSERT_EQ(queued(), std::vector<std::string>{"Chunk"}) << sample;
        EXPECT_EQ(chunk_samples(0),
                  (std::vector<std::int16_t>{quantize_sample(0.5f), quantize_sample(0.5f)}))
            << sample;
    }
}

TEST_F(CallbackFixture, DropsAnIncompleteTrailingFrameWithoutCarryingItOver) {
    auto callback = make(16000, 2);
    // Five floats are two stereo frames and a half. If 0.9 were carried over, it would pair with
    // -0.2 from the next buffer and give 0.35 instead of -0.3.
    callback({SampleFormat::F32, bytes_of<float>({0.2f, 0.4f, 0.6f, 0.8f, 0.9f})});
    callback({SampleFormat::F32, bytes_of<float>({-0.2f, -0.4f})});
    ASSERT_EQ(queued(), (std::vector<std::string>{"Chunk", "Chunk"}));
    EXPECT_EQ(chunk_samples(0),
              (std::vector<std::int16_t>{quantize_sample(0.3f), quantize_sample(0.7f)}));
    EXPECT_EQ(chunk_samples(1), std::vector<std::int16_t>{quantize_sample(-0.3f)});
}

TEST_F(CallbackFixture, ReportsTheLevelOfTheBufferThatCompletesEachInterval) {
    // The interval is a fifteenth of a second in whole frames: 16000 / 15 = 1066.67 is cut to
    // 1066.
    EXPECT_EQ(CaptureCallback::level_interval(48000), 3200u);
    EXPECT_EQ(CaptureCallback::level_interval(44100), 2940u);
    EXPECT_EQ(CaptureCallback::level_interval(16000), 1066u);

    // 48 kHz mono in buffers of 1,000 frames: a level after the 4th and the 8th buffer, each
    // with the peak of that buffer alone.
    auto callback = make(48000, 1);
    std::vector<std::string> order;
    std::vector<float> levels;
    // The interval of 3,200 frames is passed at 4,000, with buffer 4. The surplus of 800 is not
    // carried on, or the second level would already come with buffer 7. The 0.9 peak in buffer 2
    // must not show up in the level after buffer 4.
    for (int buffer = 1; buffer <= 8; ++buffer) {
        std::vector<float> samples(1000, 0.01f);
        samples[10] = buffer == 2 ? -0.9f : 0.1f * static_cast<float>(buffer);
        callback({SampleFormat::F32, bytes_of(samples)});
        for (auto& described : queued()) {
            order.push_back(described + " after " + std::to_string(buffer));
        }
    }
    for (const auto& event : events) {
        if (const auto* level = std::get_if<capture::Level>(&event)) {
            levels.push_back(level->peak);
        }
    }
    EXPECT_EQ(std::count_if(order.begin(), order.end(),
                            [](const auto& s) { return s.starts_with("Level"); }),
              2);
    EXPECT_NE(std::find(order.begin(), order.end(), "Level after 4"), order.end());
    EXPECT_NE(std::find(order.begin(), order.end(), "Level after 8"), order.end());
    EXPECT_EQ(levels, (std::vector<float>{0.4f, 0.8f}));
}

TEST_F(CallbackFixture, DropsBuffersOnceTheStopFlagIsSet) {
    auto callback = make(16000, 1);
    // The flag is shared, so it takes effect on a callback that already exists.
    harness.stop->store(true);
    callback({SampleFormat::F32, bytes_of<float>({0.5f, 0.5f})});
    EXPECT_TRUE(queued().empty());
}

TEST_F(CallbackFixture, AFullQueueFailsTheRunInsteadOfDroppingAudioQuietly) {
    auto callback = make(16000, 1);
    for (std::size_t i = 0; i + 1 < capture_queue_capacity; ++i) {
        ASSERT_TRUE(try_send(*harness.queue, capture::Level{}));
    }
    // One slot left: the chunk takes it and nothing is wrong yet.
    callback({SampleFormat::F32, bytes_of<float>({0.1f})});
    EXPECT_FALSE(harness.stop->load());
    // The next chunk is refused: the short message finds no room either, the run is told to stop.
    callback({SampleFormat::F32, bytes_of<float>({0.1f})});
    EXPECT_TRUE(harness.stop->load());
    EXPECT_TRUE(fell_behind->load());
    const auto drained = queued();
    // The fillers plus the one chunk that fitted: the refused chunk left nothing behind.
    EXPECT_EQ(drained.size(), capture_queue_capacity);
    EXPECT_EQ(drained.back(), "Chunk");
}

TEST_F(CallbackFixture, AClosedQueueStopsTheRunLikeAFullOne) {
    auto callback = make(16000, 1);
    harness.queue->close(); // a closed queue refuses the chunk too
    callback({SampleFormat::F32, bytes_of<float>({0.1f})});
    EXPECT_TRUE(harness.stop->load());
    // Raised here although the queue was not full, so the flag stands for a refused chunk rather
    // than for a full queue.
    EXPECT_TRUE(fell_behind->load());
}

} // namespace
} // namespace voxlet::audio
