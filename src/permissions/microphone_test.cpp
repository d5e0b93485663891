/*
 * Tests a microphone by opening a capture stream and waiting for the first word from its
 * callbacks, then turns the result into permission state. The command claims a shared flag, runs
 * the blocking test on another executor, then records the outcome, publishes the snapshot and
 * answers. The stream's callbacks and the waiting thread share one signal object that keeps just
 * the first outcome.
 */
#include "permissions/microphone_test.h"

#include "app/app.h"
#include "audio/devices.h"
#include "permissions/permissions.h"
#include "telemetry/usage_events.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace voxlet::permissions {

namespace {

// The first word from the test stream's callbacks: a buffer with audio, or a stream error. Later
// words are dropped; the callbacks only ever try, so they never wait.
class FirstSignal {
public:
    // Called from the stream's callbacks. Only the exchange that finds `none` stores and notifies:
    // after audio, a later error leaves the value at `audio`.
    void offer(bool audio_arrived) {
        int expected = none;
        if (m_value.compare_exchange_strong(expected, audio_arrived ? audio : error)) {
            m_arrived.notify_all();
        }
    }
    // True when audio arrived first within `limit`.
    bool wait_for_audio(std::chrono::milliseconds limit) {
        // A fixed end point on the steady clock, so the repeated short waits together stay within
        // `limit` and changes of the system time do not matter.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::unique_lock lock(m_mutex);
        // The callbacks notify without the lock, so a wake-up can slip between the check and the
        // wait; short waits bound what that can cost.
        while (m_value.load() == none && std::chrono::steady_clock::now() < deadline) {
            // With a limit of 25 ms and no signal the waits run about 10, 10 and 5 ms; the minimum
            // keeps the last one from aiming past the deadline.
            m_arrived.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                              std::chrono::milliseconds(10)));
        }
        // Read once more after the loop, so audio that came right at the deadline still counts; an
        // error and no word at all both give false.
        return m_value.load() == audio;
    }

private:
    static constexpr int none = 0;
    static constexpr int audio = 1;
    static constexpr int error = 2;
    std::atomic<int> m_value{none};
    std::mutex m_mutex;
    std::condition_variable m_arrived;
};

// Sets the flag back however the command ends.
class CheckRunning {
public:
    explicit CheckRunning(std::atomic<bool>& flag) : m_flag(flag) {}
    ~CheckRunning() { m_flag.store(false); }
    CheckRunning(const CheckRunning&) = delete;
    CheckRunning& operator=(const CheckRunning&) = delete;

private:
    std::atomic<bool>& m_flag;
};

} // namespace

Status run_microphone_test(platform::AudioSystem& audio, const std::string& microphone,
                           std::chrono::milliseconds limit);

namespace {

// The test as a task, so it can be started on the pool for blocking work. The arguments are
// copied into the task.
boost::asio::awaitable<Status> test_on_this_thread(platform::AudioSystem& audio,
                                                   std::string microphone,
                                                   std::chrono::milliseconds limit) {
    co_return run_microphone_test(audio, microphone, limit);
}

} // namespace

Status run_microphone_test(platform::AudioSystem& audio, const std::string& microphone,
                           std::chrono::milliseconds limit) {
    const auto device = audio::select_input_device(audio, microphone);
    if (!device) {
        return fail("No microphone found. Select an input device in settings.");
    }
    const auto config = audio.default_input_config(*device);
    if (!config) {
        return fail(
            "Microphone access is blocked or unavailable. Check system microphone settings.");
    }
    if (!audio::is_supported_format(config->format)) {
        return fail("Choose a microphone with a supported audio format.");
    }
    // Both callbacks hold a share, so the signal lives as long as either of them does.
    auto signal = std::make_shared<FirstSignal>();
    auto stream = audio.open_input(
        *device, *config,
        [signal](const platform::AudioBuffer& buffer) {
            // An empty buffer proves nothing, so the wait goes on. The sample values are not
            // looked at, so a buffer from a silent room passes.
            if (!buffer.bytes.empty()) {
                signal->offer(true);
            }
        },
        [signal](const std::string&) { signal->offer(false); });
    if (!stream) {
        return fail(
            "Microphone access failed. Check your input device and system microphone permission.");
    }
    if (!(*stream)->start()) {
        return fail("Could not start the microphone test.");
    }
    const bool passed = signal->wait_for_audio(limit);
    stream->reset();
    if (!passed) {
        return fail("The microphone did not respond. Check your input device and system microphone "
                    "permission.");
    }
    return {};
}

boost::asio::awaitable<Result<nlohmann::json>>
request_microphone_permission(app::App& app, const settings::SettingsState& settings,
                              telemetry::UsageEvents& events, PermissionsState& permissions,
                              std::function<bool()> dictation_running) {
    if (dictation_running()) {
        co_return fail("Finish your dictation before testing the microphone.");
    }
    // The exchange tests and claims in one step. A refused call returns before the guard exists,
    // so it cannot clear the running test's flag.
    if (permissions.check_running.exchange(true)) {
        co_return fail("A permission check is already running.");
    }
    CheckRunning running(permissions.check_running);
    telemetry::send_usage_event(app, events, "permission_requested",
                                {{"permission", "microphone"}});

    // Copied before the wait, so a setting changed meanwhile does not affect this test.
    const auto microphone = settings.values.get().microphone;
    Status outcome;
    try {
        outcome = co_await boost::asio::co_spawn(
            app.blocking_executor(),
            test_on_this_thread(app.platform().audio, microphone, app.timings().microphone_test),
            boost::asio::use_awaitable);
    } catch (const std::exception&) {
        // The recorded microphone state stays as it was and nothing is published.
        co_return fail("The microphone test could not finish.");
    }

    // Any failed step counts as unavailable, a missing device or an unsupported format as much as
    // blocked access.
    permissions.microphone.set(outcome ? MicrophoneAccess::Granted : MicrophoneAccess::Unavailable);
    // Cleared before publishing, or the snapshot would say `requesting` is true.
    permissions.check_running.store(false);
    auto published = publish_permissions(app, events, permissions);
    telemetry::send_usage_event(
        app, events, "microphone_tested",
        {{"permission", "microphone"}, {"status", published["microphone"]}});
    if (!outcome) {
        co_return outcome.error();
    }
    co_return published;
}

} // namespace voxlet::permissions
