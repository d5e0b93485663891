/*
 * Drives the microphone permission test from request to answer and checks the returned JSON, the
 * stored access state and the published event. The fixture composes the app over a fake platform
 * and runs the request as a coroutine on the real runtime, so the test thread holds a future while
 * it feeds the fake audio stream. A request that is let in holds the check_running flag until it
 * answers. One that is refused must leave the state as it found it.
 */
#include "app/app.h"
#include "app/runtime.h"
#include "permissions/microphone_test.h"
#include "platform/fake/fake_platform.h"
#include "program/make_app.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

namespace voxlet::permissions {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using platform::SampleFormat;

struct MicrophoneTestFixture : ::testing::Test {
    // Runs before any member is destroyed, so the runtime stops while the app and the fake that
    // its tasks use still exist.
    ~MicrophoneTestFixture() override { runtime.shutdown(); }

    static app::Timings short_test() {
        app::Timings timings;
        // Shortens the wait for audio, so the case in which no buffer comes ends quickly.
        timings.microphone_test = 150ms;
        return timings;
    }
    std::future<Result<json>> request() {
        return boost::asio::co_spawn(
            runtime.executor(),
            request_microphone_permission(
                app, made->settings, made->usage_events, made->permissions,
                [this] { return made->dictation.active.get() != nullptr; }),
            boost::asio::use_future);
    }
    // Bounded, so a request that hangs fails the test and does not block the whole run. get() uses
    // the future up, so each one can be answered once.
    static Result<json> answer(std::future<Result<json>>& pending) {
        if (pending.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "the microphone test did not answer";
            return fail("no answer");
        }
        return pending.get();
    }
    void feed_one_buffer() {
        // 64 zeroed bytes, which as F32 are 16 silent samples. The arrival of a buffer is what
        // counts, not its loudness.
        const std::vector<std::byte> samples(64);
        // The stream is opened by the request on another thread, so feeding has to wait until it
        // runs.
        ASSERT_TRUE(fake.audio.wait_until_running(5s));
        ASSERT_TRUE(fake.audio.feed(SampleFormat::F32, samples));
    }
    MicrophoneAccess microphone_state() { return made->permissions.microphone.get(); }

    // Declaration order matters: made is built from fake and runtime, and app refers into made.
    // Destruction goes the other way round.
    platform::FakePlatform fake{"/nonexistent"};
    app::Runtime runtime;
    std::unique_ptr<program::Application> made =
        program::make_app(fake.facilities(), runtime.executor(), runtime.blocking_executor(),
                          short_test(), app::ServiceAddresses{})
            .value();
    app::App& app = made->app;
};

TEST_F(MicrophoneTestFixture, ABufferWithAudioPassesAndGrantsTheMicrophone) {
    auto pending = request();
    feed_one_buffer();
    const auto result = answer(pending);
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(*result, (json{{"microphone", "granted"},
                             {"insertion", "available"},
                             {"clipboard", "no_accessibility_permission"},
                             {"requesting", false}}));
    EXPECT_EQ(microphone_state(), MicrophoneAccess::Granted);
    EXPECT_FALSE(made->permissions.check_running.load());
    EXPECT_FALSE(fake.audio.input_running()); // the test stream is dropped
    const auto published = fake.shell.events_named("permission-state");
    // One event for the whole test, carrying the same JSON as the answer, so the page and the
    // caller cannot differ.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].payload, *result);
}

TEST_F(MicrophoneTestFixture, EachFailureLeavesTheMicrophoneUnavailable) {
    const struct {
        const char* name;
        void (*arrange)(platform::FakeAudioSystem&);
        const char* sentence;
    } cases[] = {
        {"no device", [](platform::FakeAudioSystem& a) { a.default_input.reset(); },
         "No microphone found. Select an input device in settings."},
        {"configuration unreadable", [](platform::FakeAudioSystem& a) { a.fail_config = true; },
         "Microphone access is blocked or unavailable. Check system microphone settings."},
        {"unsupported format",
         [](platform::FakeAudioSystem& a) { a.input_config.format = SampleFormat::Other; },
         "Choose a microphone with a supported audio format."},
        {"stream cannot be built", [](platform::FakeAudioSystem& a) { a.fail_open = true; },
         "Microphone access failed. Check your input device and system microphone permission."},
        {"stream cannot start", [](platform::FakeAudioSystem& a) { a.fail_start = true; },
         "Could not start the microphone test."},
        {"no buffer in time", [](platform::FakeAudioSystem&) {},
         "The microphone did not respond. Check your input device and system microphone "
         "permission."},
    };
    for (const auto& c : cases) {
        auto& audio = fake.audio;
        // Puts back what an earlier case changed; the first one, for example, removes the default
        // input, and every later case would then fail for that reason.
        audio.default_input = audio.inputs.front();
        audio.input_config = {48000, 1, SampleFormat::F32};
        audio.fail_config = audio.fail_open = audio.fail_start = false;
        // Starting from Granted proves that the failure itself sets Unavailable, and that an
        // earlier grant does not outlive it.
        made->permissions.microphone.set(MicrophoneAccess::Granted);
        c.arrange(fake.audio);
        auto pending = request();
        const auto result = answer(pending);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().text(), c.sentence) << c.name;
        EXPECT_EQ(microphone_state(), MicrophoneAccess::Unavailable) << c.name;
        EXPECT_FALSE(made->permissions.check_running.load()) << c.name;
        // Events pile up over the loop, so the last one belongs to this case.
        EXPECT_EQ(fake.shell.events_named("permission-state").back().payload["microphone"],
                  "unavailable")
            << c.name;
    }
}

// An error ends in the same sentence as silence, and the stream's own text "gone" does not reach
// the person.
TEST_F(MicrophoneTestFixture, AStreamErrorBeforeAnyAudioFailsTheTest) {
    auto pending = request();
    ASSERT_TRUE(fake.audio.wait_until_running(5s));
    ASSERT_TRUE(fake.audio.raise_error("gone"));
    const auto result = answer(pending);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "The microphone did not respond. Check your input device and "
                                     "system microphone permission.");
}

TEST_F(MicrophoneTestFixture, ASecondTestIsRefusedWhileOneRunsAndLeavesItAlone) {
    auto first = request();
    ASSERT_TRUE(fake.audio.wait_until_running(5s));
    auto second = request();
    const auto refused = answer(second);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "A permission check is already running.");
    // The flag belongs to the first request. If the refusal cleared it, a third request could
    // start beside the first.
    EXPECT_TRUE(made->permissions.check_running.load());
    feed_one_buffer();
    EXPECT_TRUE(answer(first));
    EXPECT_EQ(microphone_state(), MicrophoneAccess::Granted);
}

TEST_F(MicrophoneTestFixture, NoTestDuringADictation) {
    made->dictation.active.set(std::make_shared<dictation::ActiveDictation>());
    auto pending = request();
    const auto result = answer(pending);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "Finish your dictation before testing the microphone.");
    // Unlike a failed test, a refused one says nothing about the microphone: the state stays
    // Unknown and no device is opened.
    EXPECT_EQ(microphone_state(), MicrophoneAccess::Unknown);
    EXPECT_FALSE(made->permissions.check_running.load());
    EXPECT_FALSE(fake.audio.opened_device);
}

} // namespace
} // namespace voxlet::permissions
