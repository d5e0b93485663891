/*
 * Checks the short sounds that mark the start and stop of a recording at three levels: the value
 * of the wave at a moment, the bytes rendered for a sample format, and the player that queues cues
 * for an output. The player test runs against a fake audio system whose outputs can be held back,
 * so that the queue fills in a known way. It then identifies each played cue by one sample taken
 * 30 ms in.
 */
#include "audio/cue_player.h"
#include "platform/fake/fake_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace voxlet::audio {
namespace {

using platform::SampleFormat;
using platform::StreamConfig;
using namespace std::chrono_literals;

// The expected wave at full level, with a peak of 0.12. Time counts from the start of the cue and
// not of the tone, so the second tone does not begin at phase zero.
double tone(double frequency, double seconds) {
    return std::sin(2.0 * std::numbers::pi * frequency * seconds) * 0.12;
}

TEST(CueSound, TwoTonesWithTheirRiseAndFallThenSilence) {
    // The rows fit a first tone from 0 to 75 ms and a second one from there. At 62.5 ms, 12.5 of
    // the 25 ms fall remain, giving half the level; at 80 ms the second tone is 5 ms into its 8 ms
    // rise, giving 5/8.
    const struct {
        Cue cue;
        double seconds;
        double expected;
    } cases[] = {
        {Cue::Start, 0.0, 0.0},                                  // the rise starts from nothing
        {Cue::Start, 0.004, tone(660, 0.004) * 0.5},             // halfway up the 8 ms rise
        {Cue::Start, 0.030, tone(660, 0.030)},                   // full level
        {Cue::Start, 0.0625, tone(660, 0.0625) * 0.5},           // halfway down the 25 ms fall
        {Cue::Start, 0.080, tone(880, 0.080) * (0.005 / 0.008)}, // second tone, phase runs on
        {Cue::Start, 0.110, tone(880, 0.110)},
        {Cue::Stop, 0.030, tone(880, 0.030)},
        {Cue::Stop, 0.110, tone(660, 0.110)},
        {Cue::Start, 0.150, 0.0},
        {Cue::Stop, 0.160, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(cue_value(c.cue, c.seconds), c.expected, 1e-5) << c.seconds;
    }
}

TEST(CueSound, RendersEveryChannelInEachSampleFormat) {
    const double seconds = 0.030; // frame 1,440 at 48 kHz
    const float value = cue_value(Cue::Start, seconds);
    // Near silence the comparisons below would prove little, so the chosen moment must have a
    // clear level.
    ASSERT_GT(std::fabs(value), 0.01f);
    // The cast cuts toward zero. Here the value is about -0.1141, which gives -3739 for I16 and,
    // shifted by 32768, 29029 for U16.
    const auto integer = static_cast<int>(value * 32768.0f);
    const struct {
        SampleFormat format;
        std::size_t sample_size;
        double expected;
    } cases[] = {
        {SampleFormat::F32, 4, static_cast<double>(value)},
        {SampleFormat::I16, 2, static_cast<double>(integer)},
        {SampleFormat::U16, 2, static_cast<double>(integer + 32768)},
    };
    for (const auto& c : cases) {
        const StreamConfig config{48000, 2, c.format};
        std::vector<std::byte> out(2 * c.sample_size * 3); // three frames, the first at 1,440
        ASSERT_EQ(render_cue(Cue::Start, config, 1440, out), 3u);
        for (std::size_t channel = 0; channel < 2; ++channel) {
            double sample = 0;
            if (c.format == SampleFormat::F32) {
                float f;
                std::memcpy(&f, out.data() + channel * 4, 4);
                sample = f;
            } else if (c.format == SampleFormat::I16) {
                std::int16_t s;
                std::memcpy(&s, out.data() + channel * 2, 2);
                sample = s;
            } else {
                std::uint16_t u;
                std::memcpy(&u, out.data() + channel * 2, 2);
                sample = u;
            }
            EXPECT_EQ(sample, c.expected) << static_cast<int>(c.format) << " channel " << channel;
        }
    }
}

TEST(CuePlayer, PlaysCuesInTurnAndDropsOneWhenFourAreWaiting) {
    platform::FakeAudioSystem audio;
    {
        CuePlayer player;
        // Holding the outputs keeps the first cue busy, so the ones that follow have to wait.
        audio.hold_outputs(true);
        player.play(audio, Cue::Start);
        // Without this wait the first cue could still sit in the queue and take one of its four
        // places, and a different number would be dropped.
        ASSERT_TRUE(audio.wait_for_output_requests(1, 5s)); // the first is playing, not waiting
        // The first four of these fill the queue, and the last Stop finds no room.
        for (Cue cue : {Cue::Stop, Cue::Start, Cue::Stop, Cue::Start, Cue::Stop}) {
            player.play(audio, cue);
        }
        audio.hold_outputs(false);
        ASSERT_TRUE(audio.wait_for_output_requests(5, 5s));
    }
    // The sixth cue was dropped; each played one renders its own cue from frame 0.
    const auto outputs = audio.opened_outputs();
    ASSERT_EQ(outputs.size(), 5u);
    std::vector<float> first_values;
    for (const auto& output : outputs) {
        // Room for 1,441 stereo frames of 4-byte samples, so frame 1,440 is the last one and
        // starts at byte 1440 * 8.
        std::vector<std::byte> buffer(4 * 2 * 1441);
        output.fill(buffer);
        float sample;
        std::memcpy(&sample, buffer.data() + 1440 * 8, 4);
        first_values.push_back(sample);
    }
    const float start = cue_value(Cue::Start, 0.030);
    const float stop = cue_value(Cue::Stop, 0.030);
    // The two cues have different values at 30 ms, so this list proves the order as well as the
    // number.
    EXPECT_EQ(first_values, (std::vector<float>{start, stop, start, stop, start}));
}

} // namespace
} // namespace voxlet::audio
