#include "app/events.h"
#include "dictation/capture_source.h"
#include "support/test_app.h"

#include <stdexcept>
#include <thread>

using nlohmann::json;
using voxlet::testing::TestApp;

namespace {

// A capture source with a bug: starting it throws instead of reporting a failure.
class ThrowingCaptureSource final : public voxlet::dictation::CaptureSource {
public:
    void start(voxlet::audio::CaptureRequest) override {
        ++starts;
        throw std::logic_error("capture source bug");
    }
    void join_runs() override {}
    int starts = 0;
};

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(SessionFailure, AnExceptionFreesTheSlotAndShowsAnError) {
    TestApp t;
    ASSERT_TRUE(t.start());
    // The start-up restore reads the session; it ends by publishing the account state.
    ASSERT_TRUE(eventually(
        [&] { return !t.fakes.shell.events_named(voxlet::app::events::account_state).empty(); }));
    // Signed in with a fresh access token, so the session needs no network before the capture.
    t.composed->account.session = voxlet::auth::AuthSession{
        .client_id = "client",
        .refresh_token = "refresh",
        .access_token = "access",
        .expires_at = std::chrono::steady_clock::now() + std::chrono::hours(1)};
    auto source = std::make_shared<ThrowingCaptureSource>();
    t.composed->capture_source = source;

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        t.fakes.shell.clear_events();
        ASSERT_TRUE(t.call("start_dictation"));
        ASSERT_TRUE(eventually([&] { return !t.dictation().active.get(); }))
            << "the dictation slot stayed taken";
        // Each start reached the capture source: the slot did not swallow the second one.
        EXPECT_EQ(source->starts, attempt);
        const auto states = t.fakes.shell.events_named(voxlet::app::events::dictation_state);
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back().payload,
                  (json{{"phase", "error"},
                        {"message", "Voxlet ran into an internal error. Try again."}}));
    }
}

} // namespace
