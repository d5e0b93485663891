// Runs under scripts/peers/with-pulseaudio: "Voxlet Test Microphone" is the default source and
// speaks a looping sentence.
#include "audio/capture_messages.h"
#include "dictation_fixture.h"
#include "platform/linux/audio_pulse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <random>
#include <regex>

namespace voxlet::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The real audio system, noting when each input stream handed over its first buffer of audio.
class FirstSampleClock final : public platform::AudioSystem {
public:
    explicit FirstSampleClock(platform::AudioSystem& real) : m_real(real) {}

    Result<std::vector<platform::AudioDevice>> input_devices() override {
        return m_real.input_devices();
    }
    std::optional<platform::AudioDevice> default_input_device() override {
        return m_real.default_input_device();
    }
    std::optional<platform::AudioDevice> default_output_device() override {
        return m_real.default_output_device();
    }
    Result<platform::StreamConfig> default_input_config(const platform::AudioDevice& d) override {
        return m_real.default_input_config(d);
    }
    Result<platform::StreamConfig> default_output_config(const platform::AudioDevice& d) override {
        return m_real.default_output_config(d);
    }
    Result<std::unique_ptr<platform::AudioStream>>
    open_input(const platform::AudioDevice& device, const platform::StreamConfig& config,
               platform::AudioDataCallback on_data,
               platform::AudioErrorCallback on_error) override {
        std::size_t index = 0;
        {
            const std::lock_guard lock(m_mutex);
            index = m_first_samples.size();
            m_first_samples.emplace_back();
        }
        auto noted = std::make_shared<std::atomic<bool>>(false);
        return m_real.open_input(
            device, config,
            [this, index, noted, on_data = std::move(on_data)](const platform::AudioBuffer& b) {
                if (!b.bytes.empty() && !noted->exchange(true)) {
                    const std::lock_guard lock(m_mutex);
                    m_first_samples[index] = Clock::now();
                }
                on_data(b);
            },
            std::move(on_error));
    }
    Result<std::unique_ptr<platform::AudioStream>>
    open_output(const platform::AudioDevice& device, const platform::StreamConfig& config,
                platform::AudioFillCallback on_fill,
                platform::AudioErrorCallback on_error) override {
        return m_real.open_output(device, config, std::move(on_fill), std::move(on_error));
    }

    std::size_t streams() {
        const std::lock_guard lock(m_mutex);
        return m_first_samples.size();
    }
    // When input stream `index` (counted from the first one opened) delivered its first audio.
    std::optional<Clock::time_point> first_sample(std::size_t index) {
        const std::lock_guard lock(m_mutex);
        return index < m_first_samples.size() ? m_first_samples[index] : std::nullopt;
    }

private:
    platform::AudioSystem& m_real;
    std::mutex m_mutex;
    std::vector<std::optional<Clock::time_point>> m_first_samples;
};

// Dictations recorded by the microphone capture from the real server through the clock above.
class MicrophoneDictation : public DictationFixture {
protected:
    MicrophoneDictation() {
        composed->capture_source = std::make_shared<dictation::MicrophoneCaptureSource>(clock);
    }
    ~MicrophoneDictation() override {
        command("cancel_dictation");
        eventually([this] { return !composed->dictation.active.get(); });
        // The source's runs and its cue player use the audio system, which goes first.
        composed->capture_source.reset();
    }

    // Holds the dictation for `hold`, releases it and waits for its end; answers the final
    // snapshot.
    nlohmann::json dictate_for(Clock::duration hold) {
        platform.shell.clear_events();
        const auto started = command("start_dictation");
        EXPECT_TRUE(started.has_value()) << started.error().text();
        std::this_thread::sleep_for(hold);
        (void)command("stop_dictation");
        EXPECT_TRUE(eventually([this] { return !composed->dictation.active.get(); }))
            << "the dictation did not end";
        const auto published = snapshots();
        return published.empty() ? nlohmann::json::object() : published.back();
    }

    std::unique_ptr<platform::PulseAudioSystem> pulse =
        platform::PulseAudioSystem::create().value();
    FirstSampleClock clock{*pulse};
};

// The audio bytes the digest transcriber says it got, or none.
std::optional<std::uint64_t> transcribed_bytes(const nlohmann::json& snapshot) {
    static const std::regex digest("^bytes=([0-9]+) ");
    std::smatch match;
    const auto text = snapshot.value("text", std::string());
    if (snapshot.value("phase", "") != "success" || !std::regex_search(text, match, digest)) {
        return std::nullopt;
    }
    return std::stoull(match[1].str());
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[at];
}

// Short dictations one after the other, with the pauses a person leaves between them. Every one
// must record from its press on: a microphone that starts but hands over nothing for the length
// of a press shows up here as a dictation without audio.
TEST_F(MicrophoneDictation, EveryShortDictationInARowCapturesAudio) {
    const char* configured = std::getenv("VOXLET_MICROPHONE_DICTATIONS");
    const int count = configured != nullptr ? std::atoi(configured) : 200;
    std::mt19937 random(38);
    std::uniform_int_distribution<int> hold_ms(500, 900);
    std::uniform_int_distribution<int> pause_ms(0, 400);

    std::vector<double> first_sample_ms;
    std::vector<std::string> without_audio;
    for (int dictation = 0; dictation < count; ++dictation) {
        const auto stream = clock.streams();
        const auto pressed = Clock::now();
        const auto hold = std::chrono::milliseconds(hold_ms(random));
        const auto final = dictate_for(hold);
        const auto first = clock.first_sample(stream);
        const auto bytes = transcribed_bytes(final);
        if (first && *first < pressed + hold) {
            first_sample_ms.push_back(
                std::chrono::duration<double, std::milli>(*first - pressed).count());
        }
        if (!first || *first >= pressed + hold || !bytes || *bytes < 8000) {
            const auto waited =
                first ? std::to_string(
                            std::chrono::duration_cast<std::chrono::milliseconds>(*first - pressed)
                                .count()) +
                            " ms to the first sample"
                      : std::string("no sample");
            without_audio.push_back("dictation " + std::to_string(dictation + 1) + ", held " +
                                    std::to_string(hold.count()) + " ms: " + waited + ", ended " +
                                    final.dump());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
    }
    ASSERT_FALSE(first_sample_ms.empty());
    std::printf("%d dictations, %zu without audio; start -> first sample: median %.1f ms, p99 "
                "%.1f ms, max %.1f ms\n",
                count, without_audio.size(), percentile(first_sample_ms, 0.5),
                percentile(first_sample_ms, 0.99), percentile(first_sample_ms, 1.0));
    for (const auto& failure : without_audio) {
        ADD_FAILURE() << failure;
    }
}

// A source the server keeps suspended starts its stream and never hands over a sample: the
// person held the shortcut and spoke, so the dictation blames the microphone, not the press.
TEST_F(MicrophoneDictation, AMicrophoneThatSendsNothingFailsAsTheMicrophone) {
    ASSERT_EQ(std::system("pactl suspend-source voxlet_test_mic 1"), 0);
    const auto final = dictate_for(1500ms);
    ASSERT_EQ(std::system("pactl suspend-source voxlet_test_mic 0"), 0);

    EXPECT_EQ(final,
              (nlohmann::json{{"phase", "error"}, {"message", audio::messages::cannot_start}}));
    for (const auto& snapshot : snapshots()) {
        EXPECT_NE(snapshot.value("message", ""), "Hold the shortcut a little longer to record.");
    }
    ASSERT_TRUE(eventually([] {
        for (const auto& event : usage_events()) {
            if (event["body"]["event"] == "dictation_client_failed") {
                return true;
            }
        }
        return false;
    }));
    for (const auto& event : usage_events()) {
        if (event["body"]["event"] == "dictation_client_failed") {
            EXPECT_EQ(event["body"]["code"], "microphone_unavailable");
        }
    }
    EXPECT_TRUE(service_dictations().empty() || service_dictations()[0]["deleted"] == true)
        << service_dictations().dump();
}

} // namespace
} // namespace voxlet::testing
