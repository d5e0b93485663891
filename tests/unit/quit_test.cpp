#include "program/exit.h"
#include "program/lifecycle.h"
#include "support/test_app.h"

#include <chrono>
#include <future>

using voxlet::testing::TestApp;

namespace {

// The quit waits for a cancelled dictation's session to tell the service; a recovery has nothing
// to tell, so the quit must not wait for it. The exit's limit is set far beyond the test's own
// deadline, so waiting it out shows as a failure here.
TEST(Quit, DuringARecoveryEndsWithoutWaitingOutTheExitLimit) {
    TestApp t([](voxlet::app::Timings& timings) { timings.exit_cleanup = std::chrono::hours(1); });
    ASSERT_TRUE(t.start());
    t.dictation().pending_id.set(std::string(32, 'a'));
    // The service cannot be reached, so the recovery keeps polling until it is cancelled.
    auto recovered = std::async(std::launch::async, [&] { return t.call("recover_result"); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!t.dictation().active.get()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the recovery never started";
        std::this_thread::yield();
    }

    auto exited =
        std::async(std::launch::async, [&] { voxlet::program::finish_exit(*t.composed); });
    ASSERT_EQ(exited.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the quit waited for a recovery";
    const auto answer = recovered.get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text(),
              "Result recovery cancelled. Reopen the app to check this recording.");
    EXPECT_EQ(t.dictation().pending_id.get(), std::string(32, 'a'));
}

} // namespace
