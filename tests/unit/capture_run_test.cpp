/*
 * Runs run_capture against a fake audio system and checks the messages it leaves on the queue over
 * a whole recording. start() puts the run on its own thread, feed() plays the part of the device,
 * and finish() reads events until Stopped and then joins. The stop flag is shared between the test
 * and the run: a test sets it to end a recording, and it is also raised from inside the run when
 * the queue is full.
 */
#include "audio/capture_messages.h"
#include "audio/capture_run.h"
#include "platform/fake/fake_audio.h"
#include "support/capture_queue_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace voxlet::audio {
namespace {

using platform::FakeAudioSystem;
using platform::SampleFormat;
using testing::CaptureQueueHarness;
using namespace std::chrono_literals;
using Messages = std::vector<std::string>;

std::string failed(const char* sentence) {
    return std::string("Failed: ") + sentence;
}

struct CaptureRunFixture : ::testing::Test {
    // The flag has to be set before the join. A test that left early through a failed ASSERT may
    // still have a recording under way, which would keep the join waiting, and destroying a
    // joinable std::thread ends the process.
    ~CaptureRunFixture() override {
        harness.stop->store(true);
        if (run.joinable()) {
            run.join();
        }
    }
    // The name is moved into the lambda because the parameter is gone once start() returns. The
    // thread also uses the fixture's members, so it must end before they do; the join in the
    // destructor sees to that.
    void start(std::string microphone = "", bool cues = false) {
        run = std::thread([this, microphone = std::move(microphone), cues] {
            run_capture(audio, cue_player, {microphone, harness.stop, harness.queue, cues});
        });
    }
    // Needs a run that is ending, since it reads until Stopped arrives. After the join the thread
    // is no longer joinable, so the destructor skips its own.
    Messages finish() {
        auto events = harness.until_stopped();
        run.join();
        return harness.control_messages(events);
    }
    void feed(std::vector<float> samples) {
        std::vector<std::byte> bytes(samples.size() * sizeof(float));
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        // A failed ASSERT leaves just this helper; the test that called it goes on.
        ASSERT_TRUE(audio.feed(SampleFormat::F32, bytes));
    }

    FakeAudioSystem audio;
    CuePlayer cue_player;
    CaptureQueueHarness harness;
    std::thread run;
};

TEST_F(CaptureRunFixture, EachOpeningFailureSendsItsSentenceThenStopped) {
    // A named microphone is not replaced by the default one, and its name must match in case.
    // Devices that cannot be listed are reported like a missing microphone.
    const struct {
        const char* name;
        std::string microphone;
        void (*arrange)(FakeAudioSystem&);
        const char* sentence;
    } cases[] = {
        {"no default device", "", [](FakeAudioSystem& a) { a.default_input.reset(); },
         messages::no_microphone},
        {"named device missing though a default exists", "USB Microphone", [](FakeAudioSystem&) {},
         messages::no_microphone},
        {"names differing in case", "built-in microphone", [](FakeAudioSystem&) {},
         messages::no_microphone},
        {"devices cannot be listed", "Built-in Microphone",
         [](FakeAudioSystem& a) { a.fail_enumeration = true; }, messages::no_microphone},
        {"configuration unreadable", "", [](FakeAudioSystem& a) { a.fail_config = true; },
         messages::cannot_open},
        {"unsupported format", "",
         [](FakeAudioSystem& a) { a.input_config.format = SampleFormat::Other; },
         messages::unsupported_format},
        {"stream cannot be built", "", [](FakeAudioSystem& a) { a.fail_open = true; },
         messages::access_failed},
        {"stream cannot start", "", [](FakeAudioSystem& a) { a.fail_start = true; },
         messages::cannot_start},
    };
    // Every case gets its own fake and queue, so neither a failure setting nor a message carries
    // over to the next.
    for (const auto& c : cases) {
        FakeAudioSystem fake;
        c.arrange(fake);
        CaptureQueueHarness queue;
        // Called on the test thread: after a failed opening it returns by itself, with its
        // messages waiting in the queue.
        run_capture(fake, cue_player, {c.microphone, queue.stop, queue.queue, true});
        EXPECT_EQ(queue.control_messages(queue.until_stopped()),
                  (Messages{failed(c.sentence), "Stopped"}))
            << c.name;
        EXPECT_FALSE(fake.input_running()) << c.name;
    }
}

TEST_F(CaptureRunFixture, AStopBeforeTheDeviceOpensYieldsOnlyStopped) {
    harness.stop->store(true);
    start();
    EXPECT_EQ(finish(), Messages{"Stopped"});
    EXPECT_FALSE(audio.opened_device);
}

TEST_F(CaptureRunFixture, AStopBetweenBuildingAndStartingNeverStartsTheDevice) {
    // The hook sets the flag after the stream is built and before it is started, the narrow gap
    // this test is about.
    audio.when_input_opened = [this] { harness.stop->store(true); };
    start();
    EXPECT_EQ(finish(), Messages{"Stopped"});
    EXPECT_TRUE(audio.opened_device);
    EXPECT_FALSE(audio.input_ever_started());
}

TEST_F(CaptureRunFixture, RecordsFromTheFirstDeviceWithTheExactNameUntilStopped) {
    // Two devices share the name; the one listed first, usb-1, must be chosen.
    audio.inputs = {
        {"usb-1", "USB Microphone"}, {"mic-1", "Built-in Microphone"}, {"usb-2", "USB Microphone"}};
    start("USB Microphone");
    // The stream has to be running first, because feed() asserts that the device took the samples.
    ASSERT_TRUE(audio.wait_until_running(5s));
    EXPECT_EQ(audio.opened_device->id, "usb-1");
    feed(std::vector<float>(480, 0.25f));
    harness.stop->store(true);
    const auto events = harness.until_stopped();
    run.join();
    EXPECT_EQ(harness.control_messages(events), (Messages{"Started", "Stopped"}));
    EXPECT_FALSE(audio.input_running());
    // Adds up all chunks, however the run divides the audio. A sample takes two bytes, hence 320
    // for 160 samples.
    std::size_t bytes = 0;
    for (const auto& event : events) {
        if (const auto* chunk = std::get_if<capture::Chunk>(&event)) {
            bytes += chunk->bytes.size();
        }
    }
    EXPECT_EQ(bytes, 320u); // 10 ms at 48 kHz become 160 samples at 16 kHz
}

TEST_F(CaptureRunFixture, AStreamErrorIsReportedAndTheRunWaitsForTheStopFlag) {
    start();
    ASSERT_TRUE(audio.wait_until_running(5s));
    ASSERT_TRUE(audio.raise_error("device unplugged"));
    // The callback may queue its failure before the capture thread queues `Started`.
    Messages first_two;
    for (int i = 0; i < 2; ++i) {
        auto event = harness.next();
        ASSERT_TRUE(event);
        first_two.push_back(testing::describe(*event));
    }
    // Sorting makes the check independent of the arrival order; Failed sorts before Started.
    std::sort(first_two.begin(), first_two.end());
    EXPECT_EQ(first_two, (Messages{failed(messages::disconnected), "Started"}));
    EXPECT_TRUE(audio.input_running());
    harness.stop->store(true);
    EXPECT_EQ(finish(), Messages{"Stopped"});
}

TEST_F(CaptureRunFixture, AFullQueueEndsTheRunWithTheLongFellBehindMessage) {
    start();
    ASSERT_TRUE(audio.wait_until_running(5s));
    auto started = harness.next();
    ASSERT_TRUE(started);
    ASSERT_EQ(testing::describe(*started), "Started");
    // Started has already been taken out, so the queue is empty and exactly its capacity in
    // fillers fits.
    for (std::size_t i = 0; i < capture_queue_capacity; ++i) {
        ASSERT_TRUE(try_send(*harness.queue, capture::Level{}));
    }
    // The chunk made from these samples is refused, and the stop flag is already up when feed()
    // returns.
    feed(std::vector<float>(480, 0.25f));
    EXPECT_TRUE(harness.stop->load());
    // The 256 fillers, then only what the capture thread sends: the refused chunk and the short
    // message are gone.
    const auto events = harness.until_stopped();
    run.join();
    // The fillers plus Failed and Stopped, which found room once until_stopped began to read.
    ASSERT_EQ(events.size(), capture_queue_capacity + 2);
    EXPECT_EQ(harness.control_messages(events),
              (Messages{failed(messages::recording_not_submitted), "Stopped"}));
}

TEST_F(CaptureRunFixture, PlaysTheStartAndStopCuesWhenSoundsAreOn) {
    start("", true);
    ASSERT_TRUE(audio.wait_until_running(5s));
    harness.stop->store(true);
    EXPECT_EQ(finish(), (Messages{"Started", "Stopped"}));
    // One request for the start cue and one for the stop cue; the wait allows for a request that
    // arrives after the run has ended.
    ASSERT_TRUE(audio.wait_for_output_requests(2, 5s));
}

} // namespace
} // namespace voxlet::audio
