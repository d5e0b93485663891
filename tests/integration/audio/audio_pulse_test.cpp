/*
 * Drives microphone capture, cue playback and the microphone permission test through a live sound
 * server and checks what comes out as events, samples and pitches. Suite set-up builds the virtual
 * microphones, starts a player feeding each with a sine tone and opens one shared audio system;
 * tear-down takes these apart in the opposite order. A test runs the capture loop on its own
 * thread, which posts events to a queue harness; the test reads them until it has enough audio,
 * sets the shared stop flag, drains the queue to the final Stopped event and joins. Small signal
 * helpers turn the uploaded bytes into samples, estimate pitch and find bursts of sound. The
 * closing test sends the same audio system through the composed application.
 */
#include "app/app.h"
#include "app/runtime.h"
#include "audio/capture_messages.h"
#include "audio/capture_run.h"
#include "audio/devices.h"
#include "child_process.h"
#include "permissions/microphone_test.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/audio_pulse.h"
#include "program/make_app.h"
#include "support/capture_queue_support.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

// Runs under scripts/peers/with-pulseaudio: a private server with "Voxlet Test Microphone" as the
// default source and "Voxlet Test Speakers" as the default sink. The suite adds tone microphones
// of its own, each a null sink fed by paplay and a remapped source with a friendly name.

namespace voxlet::audio {
namespace {

using namespace std::chrono_literals;
using platform::SampleFormat;
using testing::CaptureQueueHarness;
using testing::ChildProcess;
using testing::command_output;
using Messages = std::vector<std::string>;

// Used both as the volume sox writes and as the expected result, so the two cannot drift apart:
// 0.5 should come back as a sample peak near 0.5 * 32767 = 16383 and a meter level near 0.5.
constexpr float tone_amplitude = 0.5f;

// Builds the text form of a Failed event, so that an expected message list can be compared as
// plain strings.
std::string failed(const char* sentence) {
    return std::string("Failed: ") + sentence;
}

// A virtual microphone: "module-null-sink" named `feed` plus "module-remap-source" on its monitor
// with the friendly name `description`.
struct VirtualMicrophone {
    // The sink has to be loaded first because the remapped source names that sink's monitor as its
    // master.
    VirtualMicrophone(const std::string& name, const std::string& description,
                      const std::string& spec) {
        // pactl prints the index of the module it loaded; the index is kept because unloading
        // needs it.
        sink_module = command_output("pactl load-module module-null-sink sink_name=" + name +
                                     "_feed " + spec);
        // The shell strips the outer double quotes and turns each \" into a plain quote, so pactl
        // receives source_properties='device.description="Voxlet Tone Microphone"' as one
        // argument. Without both layers the spaces in the description would split it.
        source_module = command_output(
            "pactl load-module module-remap-source source_name=" + name + " master=" + name +
            "_feed.monitor \"source_properties='device.description=\\\"" + description + "\\\"'\"");
        feed_sink = name + "_feed";
        // A new virtual source answers its first low-latency recorder only after the block it
        // idles in (up to two seconds); one short recording makes it answer at once afterwards.
        command_output("timeout 10 sh -c 'parec -d " + name +
                       " --latency-msec=20 --raw 2>/dev/null | head -c 640 >/dev/null'");
    }
    ~VirtualMicrophone() {
        // The remapped source goes before the sink whose monitor it reads.
        unplug();
        (void)std::system(("pactl unload-module " + sink_module).c_str());
    }
    // Removes the source while leaving the feeding sink loaded, which is how a test imitates
    // pulling the device out. It may be called more than once.
    void unplug() {
        if (!source_module.empty()) {
            (void)std::system(("pactl unload-module " + source_module).c_str());
            // An empty index marks the source as already unloaded, so the destructor does not
            // unload it again after a test has called unplug().
            source_module.clear();
        }
    }
    std::string sink_module;
    std::string source_module;
    std::string feed_sink;
};

// Pairs the format a device is created with and the stream configuration the audio system has to
// report for it. The two differ where the device's integer samples are wider than 16 bits.
struct ToneMicrophone {
    const char* name;
    const char* description;
    const char* spec;
    int frequency;
    platform::StreamConfig config;
};

// Each tone has its own frequency, so recording from the wrong device fails the pitch check. That
// matters because the first description is a prefix of the others: picking "Voxlet Tone Microphone
// 44k" by mistake would yield 1000 Hz instead of 440 Hz.
const ToneMicrophone tone_microphones[] = {
    {"voxlet_tone_float",
     "Voxlet Tone Microphone",
     "rate=48000 channels=2 format=float32le",
     440,
     {48000, 2, SampleFormat::F32}},
    {"voxlet_tone_s16",
     "Voxlet Tone Microphone 44k",
     "rate=44100 channels=1 format=s16le",
     1000,
     {44100, 1, SampleFormat::I16}},
    // Devices with 24- and 32-bit integer samples are recorded as float; the server converts.
    {"voxlet_tone_s24",
     "Voxlet Tone Microphone 24-bit",
     "rate=48000 channels=2 format=s24le",
     600,
     {48000, 2, SampleFormat::F32}},
    {"voxlet_tone_s32",
     "Voxlet Tone Microphone 32-bit",
     "rate=32000 channels=1 format=s32le",
     800,
     {32000, 1, SampleFormat::F32}},
};

// The devices, players and audio system are static and shared by the suite, since building them is
// slow. The harness, cue player and capture thread belong to one test, so a stop flag or leftover
// event does not reach the next one.
class PulseAudioSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps two runs on the same machine from sharing, and then deleting, one
        // folder.
        s_folder = std::filesystem::temp_directory_path() /
                   ("voxlet-audio-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_folder);
        for (const auto& tone : tone_microphones) {
            const auto file = s_folder / (std::string(tone.name) + ".wav");
            // The file holds 120 seconds of tone and is played once, so tests that need the tone
            // have to run within two minutes of set-up.
            command_output("sox -n -r 48000 -c 1 -b 16 " + file.string() + " synth 120 sine " +
                           std::to_string(tone.frequency) + " vol " +
                           std::to_string(tone_amplitude));
            // The microphone comes before its player because paplay needs an existing sink to play
            // into.
            s_microphones.push_back(
                std::make_unique<VirtualMicrophone>(tone.name, tone.description, tone.spec));
            s_feeders.push_back(std::make_unique<ChildProcess>(
                std::vector<std::string>{"paplay", "--latency-msec=200", "-d",
                                         s_microphones.back()->feed_sink, file.string()},
                ChildProcess::Output::Inherit));
        }
        auto created = platform::PulseAudioSystem::create();
        ASSERT_TRUE(created) << created.error().text();
        s_audio = std::move(*created);
    }
    static void TearDownTestSuite() {
        s_audio.reset();
        // The players are dropped before the sinks they play into, and the folder is deleted last
        // because it holds the files they read.
        s_feeders.clear();
        s_microphones.clear();
        std::filesystem::remove_all(s_folder);
    }

    ~PulseAudioSuite() override {
        // A failed ASSERT returns from the test body with the capture thread still running.
        // Destroying a joinable std::thread terminates the process, and the thread uses the
        // harness and cue player, so it is stopped and joined here, before the members are
        // destroyed.
        harness.stop->store(true);
        if (run.joinable()) {
            run.join();
        }
    }

    // Call it once per test: assigning to a thread that is still joinable terminates the process,
    // and the stop flag is not cleared here.
    void start(std::string microphone, bool cues = false) {
        run = std::thread([this, microphone = std::move(microphone), cues] {
            run_capture(*s_audio, cue_player, {microphone, harness.stop, harness.queue, cues});
        });
    }
    // Sets the flag first, because the run ends in response to it, then reads up to the Stopped
    // event and joins. The result holds what was still unread, not the events an earlier
    // collect_audio() returned.
    std::vector<CaptureEvent> stop_and_collect() {
        harness.stop->store(true);
        auto events = harness.until_stopped(10s);
        run.join();
        return events;
    }
    // Messages until `bytes` of upload audio arrived (or 10 s passed).
    std::vector<CaptureEvent> collect_audio(std::size_t bytes) {
        // Only upload chunks count towards the total, but events of other kinds are kept in order
        // so the caller can check them too. On a timeout the result is simply shorter, so callers
        // have to check what they got. The deadline is tested between events, so the last wait can
        // run up to 5 s past it.
        std::vector<CaptureEvent> events;
        std::size_t received = 0;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (received < bytes && std::chrono::steady_clock::now() < deadline) {
            auto event = harness.next(5s);
            if (!event) {
                break;
            }
            if (const auto* chunk = std::get_if<capture::Chunk>(&*event)) {
                received += chunk->bytes.size();
            }
            events.push_back(std::move(*event));
        }
        return events;
    }

    static inline std::filesystem::path s_folder;
    static inline std::vector<std::unique_ptr<VirtualMicrophone>> s_microphones;
    static inline std::vector<std::unique_ptr<ChildProcess>> s_feeders;
    static inline std::unique_ptr<platform::PulseAudioSystem> s_audio;

    CuePlayer cue_player;
    CaptureQueueHarness harness;
    std::thread run;
};

// Joins the chunks into 16-bit samples, low byte first: the bytes 0x34 0x12 give 0x1234, and 0x00
// 0x80 give -32768. Pairs are formed within a chunk, so each chunk has to hold whole samples.
std::vector<std::int16_t> upload_samples(const std::vector<CaptureEvent>& events) {
    std::vector<std::int16_t> samples;
    for (const auto& event : events) {
        if (const auto* chunk = std::get_if<capture::Chunk>(&event)) {
            for (std::size_t i = 0; i + 1 < chunk->bytes.size(); i += 2) {
                samples.push_back(
                    static_cast<std::int16_t>(chunk->bytes[i] | (chunk->bytes[i + 1] << 8)));
            }
        }
    }
    return samples;
}

// The frequency of a steady tone from its rising zero crossings.
double frequency_of(std::span<const std::int16_t> samples, double rate) {
    // Crossings divided by duration: 660 crossings in 24000 samples at 16000 Hz is 660 * 16000 /
    // 24000 = 440 Hz. The span must not be empty, as the division would then give NaN.
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // Zero counts as the positive side only, so a cycle that lands exactly on zero, such as
        // -5, 0, 7, is counted once.
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            ++crossings;
        }
    }
    return crossings * rate / static_cast<double>(samples.size());
}

TEST_F(PulseAudioSuite, ListsMicrophonesByFriendlyNameWithoutMonitors) {
    const auto names = list_microphones(*s_audio);
    for (const char* expected :
         {"Voxlet Test Microphone", "Voxlet Tone Microphone", "Voxlet Tone Microphone 44k"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    }
    // Every sink also offers a monitor source, including the feed sinks of this suite, and those
    // must not be offered as microphones.
    for (const auto& name : names) {
        EXPECT_FALSE(name.starts_with("Monitor of")) << name;
    }
    const auto input = s_audio->default_input_device();
    ASSERT_TRUE(input);
    EXPECT_EQ(input->name, "Voxlet Test Microphone");
    const auto output = s_audio->default_output_device();
    ASSERT_TRUE(output);
    EXPECT_EQ(output->name, "Voxlet Test Speakers");
    const auto output_config = s_audio->default_output_config(*output);
    ASSERT_TRUE(output_config);
    EXPECT_EQ(output_config->sample_rate, 48000u);
    EXPECT_EQ(output_config->channels, 2u);
}

// The cues play on speakers whose own samples are 32-bit integers: the stream is float.
TEST_F(PulseAudioSuite, OpensSpeakersWith32BitSamplesAsFloat) {
    const auto module = command_output(
        "pactl load-module module-null-sink sink_name=voxlet_wide_speakers rate=44100 "
        "channels=2 format=s32le");
    const platform::AudioDevice speakers{"voxlet_wide_speakers", "Wide"};
    const auto config = s_audio->default_output_config(speakers);
    ASSERT_TRUE(config) << config.error().text();
    EXPECT_EQ(config->format, SampleFormat::F32);
    EXPECT_EQ(config->sample_rate, 44100u);
    // Declared outside the block below because the stream's callback uses it; the block destroys
    // the stream before the counter is read for the last time and before the sink is unloaded.
    std::atomic<int> fills{0};
    {
        auto stream = s_audio->open_output(
            speakers, *config,
            [&](std::span<std::byte> out) {
                std::fill(out.begin(), out.end(), std::byte{0});
                // True for the first four calls and false from the fifth on.
                return ++fills < 5;
            },
            nullptr);
        ASSERT_TRUE(stream) << stream.error().text();
        ASSERT_TRUE((*stream)->start());
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (fills.load() == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
    }
    EXPECT_GT(fills.load(), 0);
    (void)std::system(("pactl unload-module " + module).c_str());
}

TEST_F(PulseAudioSuite, CapturesAToneAsUploadAudioAt16kHz) {
    for (const auto& tone : tone_microphones) {
        SCOPED_TRACE(tone.description);
        const auto device = select_input_device(*s_audio, tone.description);
        ASSERT_TRUE(device);
        const auto config = s_audio->default_input_config(*device);
        ASSERT_TRUE(config);
        EXPECT_EQ(config->sample_rate, tone.config.sample_rate);
        EXPECT_EQ(config->channels, tone.config.channels);
        EXPECT_EQ(config->format, tone.config.format);

        // A fresh harness for each device, because the stop flag of the previous round stays set.
        CaptureQueueHarness queue;
        std::thread capture([&] {
            run_capture(*s_audio, cue_player, {tone.description, queue.stop, queue.queue, false});
        });
        std::vector<CaptureEvent> events;
        std::size_t bytes = 0;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // Two seconds of audio, which the sample count below relies on: 2 s at 16000 samples a
        // second is 32000 samples.
        while (bytes < 2 * upload_bytes_per_second && std::chrono::steady_clock::now() < deadline) {
            auto event = queue.next(5s);
            if (!event) {
                break;
            }
            if (const auto* chunk = std::get_if<capture::Chunk>(&*event)) {
                bytes += chunk->bytes.size();
            }
            events.push_back(std::move(*event));
        }
        queue.stop->store(true);
        auto rest = queue.until_stopped(10s);
        capture.join();
        // Audio that arrived between the last read and the stop belongs to the same recording, so
        // it is appended in order before anything is checked.
        std::move(rest.begin(), rest.end(), std::back_inserter(events));

        EXPECT_EQ(queue.control_messages(events), (Messages{"Started", "Stopped"}));
        const auto samples = upload_samples(events);
        // Guards the subspan below, which reaches sample 4000 + 24000 = 28000 and would be
        // undefined on a shorter recording.
        ASSERT_GE(samples.size(), 32000u);
        // The first quarter second may hold the silence before the feed reached the source.
        const auto steady = std::span(samples).subspan(4000, 24000);
        // The 2% margin is 8.8 Hz at 440 Hz, far less than the distance to the other tones.
        EXPECT_NEAR(frequency_of(steady, 16000.0), tone.frequency, tone.frequency * 0.02);
        const auto peak = *std::max_element(steady.begin(), steady.end());
        EXPECT_NEAR(peak, tone_amplitude * 32767, 32767 * 0.03);

        std::vector<float> levels;
        std::vector<std::size_t> chunk_sizes;
        for (const auto& event : events) {
            if (const auto* level = std::get_if<capture::Level>(&event)) {
                levels.push_back(level->peak);
            } else if (const auto* chunk = std::get_if<capture::Chunk>(&event)) {
                chunk_sizes.push_back(chunk->bytes.size());
            }
        }
        ASSERT_GE(levels.size(), 20u); // about 15 a second
        std::sort(levels.begin(), levels.end());
        // The median ignores the few low readings from before the tone arrived, which an average
        // or minimum would not.
        EXPECT_NEAR(levels[levels.size() / 2], tone_amplitude, 0.03);
        // Small capture fragments keep the meter and the upload smooth: about 20 ms (640 bytes).
        std::sort(chunk_sizes.begin(), chunk_sizes.end());
        // The bound is twice the usual size: 1280 bytes are 640 samples, or 40 ms. The median
        // tolerates an occasional large chunk.
        EXPECT_LE(chunk_sizes[chunk_sizes.size() / 2], 1280u);
    }
}

TEST_F(PulseAudioSuite, AMissingNamedMicrophoneFailsWithoutFallingBackToTheDefault) {
    start("Voxlet Missing Microphone");
    // A run that fails still ends with Stopped, so a reader can wait for that event in either
    // case.
    EXPECT_EQ(harness.control_messages(harness.until_stopped(10s)),
              (Messages{failed(messages::no_microphone), "Stopped"}));
}

TEST_F(PulseAudioSuite, AStopBeforeTheDeviceOpensYieldsOnlyStopped) {
    // Set before the thread exists, so the run finds the stop request at its very first look and
    // there is no race with opening the device.
    harness.stop->store(true);
    start("");
    EXPECT_EQ(harness.control_messages(harness.until_stopped(10s)), Messages{"Stopped"});
}

TEST_F(PulseAudioSuite, UnplugingTheMicrophoneDuringARunReportsADisconnect) {
    VirtualMicrophone unplugged("voxlet_unplugged", "Voxlet Unplugged Microphone",
                                "rate=48000 channels=1");
    start("Voxlet Unplugged Microphone");
    // 3200 bytes are 100 ms of audio, proof that recording is under way before the source is
    // removed.
    auto first = collect_audio(3200);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(harness.control_messages(first), Messages{"Started"});

    unplugged.unplug();
    std::optional<std::string> failure;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!failure && std::chrono::steady_clock::now() < deadline) {
        auto event = harness.next(5s);
        ASSERT_TRUE(event);
        // Audio and level events may still be queued and are skipped, but Stopped ahead of the
        // failure would mean the run had ended by itself.
        ASSERT_FALSE(std::holds_alternative<capture::Stopped>(*event));
        if (std::holds_alternative<capture::Failed>(*event)) {
            failure = testing::describe(*event);
        }
    }
    EXPECT_EQ(failure, failed(messages::disconnected));
    // The run goes on until the session stops it.
    EXPECT_FALSE(harness.stop->load());
    EXPECT_EQ(harness.control_messages(stop_and_collect()), Messages{"Stopped"});
}

// Bursts of sound in mono 16 kHz samples: runs of loud 10 ms windows, split by at least 50 ms of
// quiet. Each burst is its first and last sample index.
std::vector<std::pair<std::size_t, std::size_t>>
bursts_in(const std::vector<std::int16_t>& samples) {
    // 160 samples are 10 ms at 16 kHz. A partial window at the end is ignored.
    constexpr std::size_t window = 160;
    std::vector<std::pair<std::size_t, std::size_t>> bursts;
    std::size_t quiet_windows = 0;
    for (std::size_t start = 0; start + window <= samples.size(); start += window) {
        double energy = 0;
        for (std::size_t i = start; i < start + window; ++i) {
            energy += static_cast<double>(samples[i]) * samples[i];
        }
        // Root mean square of the window, compared with a level of about 2% of full scale so that
        // faint noise does not count as sound.
        const bool loud = std::sqrt(energy / window) > 600.0;
        if (loud) {
            // Four quiet windows (40 ms) extend the current burst across the gap; five (50 ms)
            // start a new one. The empty check also protects back() on the first loud window.
            if (bursts.empty() || quiet_windows >= 5) {
                // The end is exclusive, so second minus first is the length: a single loud window
                // at the start gives 0 and 160.
                bursts.push_back({start, start + window});
            } else {
                bursts.back().second = start + window;
            }
            quiet_windows = 0;
        } else {
            ++quiet_windows;
        }
    }
    return bursts;
}

TEST_F(PulseAudioSuite, PlaysTheStartAndStopCuesOnTheDefaultOutput) {
    // Records what the speakers play, in the mono 16 kHz 16-bit form that bursts_in() and
    // frequency_of() are given below.
    ChildProcess listener({"parec", "-d", "voxlet_speakers.monitor", "--raw", "--format=s16le",
                           "--rate=16000", "--channels=1", "--latency-msec=10"},
                          ChildProcess::Output::Pipe);
    std::vector<std::int16_t> heard;
    auto listen = [&](std::size_t samples) {
        std::vector<std::int16_t> buffer(1600);
        while (samples > 0) {
            const auto got = listener.read_some(buffer.data(), buffer.size() * 2) / 2;
            // Nothing read means the recorder's output has ended; returning avoids an endless
            // loop.
            if (got == 0) {
                return;
            }
            heard.insert(heard.end(), buffer.begin(), buffer.begin() + got);
            // A read can return up to 1600 samples even when fewer are still wanted. Without the
            // min the unsigned count would wrap around and the loop would keep reading.
            samples -= std::min(samples, got);
        }
    };
    listen(1600); // the monitor delivers: the listener is recording

    start("", true);
    // Half a second of recording is collected before the stop.
    auto recorded = collect_audio(upload_bytes_per_second / 2);
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(harness.control_messages(recorded), Messages{"Started"});
    EXPECT_EQ(harness.control_messages(stop_and_collect()), Messages{"Stopped"});
    // The listener lags behind; read until the second cue has ended or 3 s more were heard.
    for (std::size_t waited = 0; waited < 48000; waited += 1600) {
        listen(1600);
        const auto found = bursts_in(heard);
        // A burst that reaches the end of what was heard may still be growing, so 1600 further
        // samples (100 ms) are required after it before it counts as complete.
        if (found.size() >= 2 && heard.size() > found[1].second + 1600) {
            break;
        }
    }

    const auto bursts = bursts_in(heard);
    ASSERT_EQ(bursts.size(), 2u);
    // The start cue rises in pitch and the stop cue falls.
    for (std::size_t i = 0; i < 2; ++i) {
        const auto [first, last] = bursts[i];
        ASSERT_GE(last - first, 1600u) << "cue " << i; // at least 100 ms of tone
        const auto cue = std::span(heard).subspan(first, last - first);
        // Comparing the two halves of a cue tests the direction of the pitch without fixing the
        // exact notes.
        const double opening = frequency_of(cue.first(cue.size() / 2), 16000.0);
        const double closing = frequency_of(cue.last(cue.size() / 2), 16000.0);
        if (i == 0) {
            EXPECT_LT(opening, closing) << "start cue";
        } else {
            EXPECT_GT(opening, closing) << "stop cue";
        }
    }
}

} // namespace
} // namespace voxlet::audio

namespace voxlet::permissions {
namespace {

using namespace std::chrono_literals;

// The microphone test through the command's own path, with the real server and in-memory
// stand-ins for the other facilities.
TEST(PulseAudioMicrophoneTest, PassesOnTheVirtualMicrophoneAndFailsOnAMissingOne) {
    auto audio = platform::PulseAudioSystem::create();
    ASSERT_TRUE(audio) << audio.error().text();
    platform::FakePlatform fake("/nonexistent");
    auto facilities = fake.facilities();
    // Everything comes from the fake platform except the audio entry, which is the system
    // connected to the server.
    platform::Platform real{facilities.shell,       facilities.tray,
                            facilities.paths,       facilities.autostart,
                            facilities.opener,      facilities.shortcuts,
                            facilities.credentials, facilities.clipboard,
                            facilities.keyboard,    **audio,
                            facilities.notifier,    facilities.desktop_paths};
    app::Runtime runtime;
    // A virtual source that was just made can take its idle block (up to two seconds) to answer,
    // longer on a loaded machine or under the sanitizers; the test is about passing and failing,
    // not about how long the product waits.
    app::Timings timings;
    // Kept below the 20 s that test_with waits, so a slow device shows up as the command's own
    // error rather than as an unfinished future.
    timings.microphone_test = 10s;
    {
        const auto made = program::make_app(real, runtime.executor(), runtime.blocking_executor(),
                                            timings, app::ServiceAddresses{})
                              .value();
        app::App& application = made->app;
        auto test_with = [&](std::string microphone) {
            // The microphone is chosen through the settings before the request is started, since
            // the request is given the settings and no device name.
            made->settings.values.with([&](auto& s) { s.microphone = microphone; });
            auto pending = boost::asio::co_spawn(
                runtime.executor(),
                request_microphone_permission(application, made->settings, made->usage_events,
                                              made->permissions, [] { return false; }),
                boost::asio::use_future);
            EXPECT_EQ(pending.wait_for(20s), std::future_status::ready);
            return pending.get();
        };

        const auto passed = test_with("Voxlet Test Microphone");
        ASSERT_TRUE(passed) << passed.error().text();
        EXPECT_EQ((*passed)["microphone"], "granted");

        // A microphone whose own samples are 24-bit integers passes too.
        audio::VirtualMicrophone wide("voxlet_test_s24", "Voxlet 24-bit Microphone",
                                      "rate=48000 channels=2 format=s24le");
        const auto wide_passed = test_with("Voxlet 24-bit Microphone");
        ASSERT_TRUE(wide_passed) << wide_passed.error().text();
        EXPECT_EQ((*wide_passed)["microphone"], "granted");

        const auto refused = test_with("Voxlet Missing Microphone");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text(),
                  "No microphone found. Select an input device in settings.");
        // The outcome must also be recorded in the application's permission state, not just
        // returned to the caller.
        EXPECT_EQ(made->permissions.microphone.get(), MicrophoneAccess::Unavailable);
        // Stops the runtime while the application still exists; the application is then destroyed
        // at the end of this block, ahead of the runtime whose executors it was given.
        runtime.shutdown();
    }
}

} // namespace
} // namespace voxlet::permissions
