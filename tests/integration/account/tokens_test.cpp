/*
 * Checks how an access token is renewed, what a failed renewal or a sign-out leaves behind in
 * memory and in the store, and which usage events go out. Tests sign in through the normal flow,
 * then set the token's expiry to the present under the session lock instead of waiting for it.
 * Faults added to the service cause the failures. The number of logged requests per path then
 * shows whether something was sent once, repeated or held back, so it matters when the log is
 * cleared.
 */
#include "account_fixture.h"
#include "auth/access_token.h"
#include "auth/account_refresh.h"
#include "dictation/pending_result.h"
#include "telemetry/usage_events.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <fstream>

namespace voxlet::testing {
namespace {

using boost::beast::http::verb;

class Tokens : public AccountFixture {
protected:
    // Signs in and lets the access token go stale, as time would.
    void sign_in_with_stale_token() {
        ASSERT_EQ(sign_in()["connected"], true);
        // The state is a parameter and not a capture: a coroutine keeps its parameters in its own
        // frame, while captures live in the lambda object.
        run([](auth::AuthState& state) -> boost::asio::awaitable<void> {
            co_await state.session_lock.lock();
            state.session->expires_at = std::chrono::steady_clock::now();
            state.session_lock.unlock();
        }(composed->account));
        // The sign-in made a token request of its own. Clearing the log after it lets the tests
        // count refreshes from zero.
        service().control(verb::post, "/control/clear");
    }
};

TEST_F(Tokens, ConcurrentCallersShareOneRefresh) {
    sign_in_with_stale_token();
    using namespace boost::asio::experimental::awaitable_operators;
    // The && operator runs both calls together and waits for both. Each starts with the stale
    // token, so the second must wait for the first one's refresh and use its result; a refresh of
    // its own would show as a second token request.
    const auto [first, second] =
        run(auth::current_access_token(*app, composed->service_client, composed->account) &&
            auth::current_access_token(*app, composed->service_client, composed->account));
    ASSERT_TRUE(first.has_value()) << first.error().text();
    ASSERT_TRUE(second.has_value()) << second.error().text();
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(service().requests_to("/desktop/oauth/token", "POST").size(), 1U);
    EXPECT_EQ(nlohmann::json::parse(stored_sign_in())["refresh_token"], session()->refresh_token);
}

// A refusal does not sign the user out, not even invalid_grant. The session and the stored record
// stay as they were, so a later call can try again with the same refresh token.
TEST_F(Tokens, FailedRefreshKeepsSessionAndCredential) {
    sign_in_with_stale_token();
    const auto before = session();
    const auto stored_before = stored_sign_in();
    service().add_fault(
        {{"path", "/desktop/oauth/token"},
         {"times", 1},
         {"status", 400},
         {"body", R"({"error":"invalid_grant","error_description":"Try later."})"}});
    const auto token =
        run(auth::current_access_token(*app, composed->service_client, composed->account));
    ASSERT_FALSE(token.has_value());
    EXPECT_EQ(token.error().text(), "Try later.");
    EXPECT_EQ(session()->refresh_token, before->refresh_token);
    EXPECT_EQ(stored_sign_in(), stored_before);

    // The next request tries again and succeeds.
    EXPECT_TRUE(run(auth::current_access_token(*app, composed->service_client, composed->account))
                    .has_value());
    // The refused request is logged too: one refused plus one successful makes two, so the failing
    // call did not retry by itself.
    EXPECT_EQ(service().requests_to("/desktop/oauth/token", "POST").size(), 2U);
}

TEST_F(Tokens, ADeadKeptAliveConnectionResendsOnlyWhatIsSafeToRepeat) {
    // The sign-in left kept-alive connections behind; the service closes the next one with a
    // token request unanswered. The request may have spent the refresh token, so it is not
    // presented again.
    sign_in_with_stale_token();
    const auto before = session();
    service().add_fault(
        {{"method", "POST"}, {"path", "/desktop/oauth/token"}, {"close", true}, {"times", 1}});
    const auto failed =
        run(auth::current_access_token(*app, composed->service_client, composed->account));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().text(), "Could not reach Voxlet. Check your connection.");
    // One logged request means that the unanswered one was not sent again.
    EXPECT_EQ(service().requests_to("/desktop/oauth/token", "POST").size(), 1U);
    EXPECT_EQ(session()->refresh_token, before->refresh_token);

    // The next refresh goes over a new connection.
    const auto refreshed =
        run(auth::current_access_token(*app, composed->service_client, composed->account));
    ASSERT_TRUE(refreshed.has_value()) << refreshed.error().text();
    EXPECT_EQ(service().requests_to("/desktop/oauth/token", "POST").size(), 2U);

    // Reading the allowance is safe to repeat: it goes once more over a new connection.
    service().add_fault(
        {{"method", "GET"}, {"path", "/desktop/quota"}, {"close", true}, {"times", 1}});
    const auto account =
        run(auth::refresh_account(*app, composed->service_client, composed->account));
    ASSERT_TRUE(account.has_value()) << account.error().text();
    // Both requests come from the single refresh_account call: the one closed without an answer
    // and its repeat. The two token requests above took two separate calls.
    EXPECT_EQ(service().requests_to("/desktop/quota", "GET").size(), 2U);
}

TEST_F(Tokens, SignOutWhileTheServiceIsDownStillDeletesTheCredential) {
    ASSERT_EQ(sign_in()["connected"], true);
    // Gives the sign-out a pending result to remove. The file is checked right away, as its
    // absence later would otherwise prove nothing.
    dictation::set_pending_dictation(composed->settings, composed->dictation, std::string(32, 'a'));
    ASSERT_TRUE(std::filesystem::exists(settings_folder / "pending-result.json"));
    service().add_fault({{"path", "/desktop/oauth/revoke"}, {"close", true}});
    // Drops the states published by the sign-in, so the count below covers the sign-out alone.
    platform.shell.clear_events();

    const auto answer = command("sign_out");
    ASSERT_TRUE(answer.has_value()) << answer.error().text();
    EXPECT_EQ(stored_sign_in(), "");
    EXPECT_FALSE(session().has_value());
    EXPECT_FALSE(std::filesystem::exists(settings_folder / "pending-result.json"));
    const auto states = platform.shell.events_named(app::events::account_state);
    // The sign-out publishes once, with no state in between, and its error is null although the
    // revocation went unanswered.
    ASSERT_EQ(states.size(), 1U);
    EXPECT_EQ(
        states[0].payload,
        (nlohmann::json{
            {"connected", false}, {"connecting", false}, {"quota", nullptr}, {"error", nullptr}}));
    EXPECT_EQ(dictation::to_json(composed->dictation.current_snapshot.get()),
              (nlohmann::json{{"phase", "idle"}}));

    // Signing out again, with nothing stored any more, succeeds as well.
    EXPECT_TRUE(command("sign_out").has_value());
}

class UsageEvents : public AccountFixture {
protected:
    // Looks every 10 ms for at most 20 seconds. The check after the loop turns a timeout into a
    // failed test instead of an endless wait.
    void wait_until_no_event_in_flight() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (composed->usage_events.in_flight.load() != 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(composed->usage_events.in_flight.load(), 0U);
    }
};

TEST_F(UsageEvents, FiveEventsWhileTheServiceHangsMakeFourRequests) {
    ASSERT_EQ(sign_in()["connected"], true);
    wait_until_no_event_in_flight(); // app_connected
    service().control(verb::post, "/control/clear");
    // The delay of 1.5 seconds keeps the first requests open while the loop sends the rest.
    service().add_fault(
        {{"path", "/desktop/events"}, {"delay_ms", 1500}, {"status", 202}, {"body", "{}"}});
    for (int i = 0; i < 5; ++i) {
        telemetry::send_usage_event(*app, composed->usage_events, "clipboard_copy",
                                    {{"status", "copied"}, {"code", "none"}, {"text", "private"}});
    }
    // Four events may be in flight at once. The fifth is dropped and not queued: the log still
    // holds four requests after all have finished.
    EXPECT_EQ(composed->usage_events.in_flight.load(), 4U);
    wait_until_no_event_in_flight();
    const auto requests = service().requests_to("/desktop/events", "POST");
    ASSERT_EQ(requests.size(), 4U);
    EXPECT_EQ(requests[0]["body"]["status"], "copied");
    // The caller passed a text field, but it is taken out before the event is sent.
    EXPECT_FALSE(requests[0]["body"].contains("text"));
    EXPECT_EQ(requests[0]["headers"]["authorization"], "Bearer [redacted]");
}

TEST_F(UsageEvents, NoEventWithoutAValidToken) {
    // Nobody is signed in yet, so this event is dropped. It is not kept for later either, since
    // the log shows only app_connected after the sign-in.
    telemetry::send_usage_event(*app, composed->usage_events, "setup_viewed",
                                nlohmann::json::object());
    ASSERT_EQ(sign_in()["connected"], true);
    wait_until_no_event_in_flight();
    ASSERT_EQ(service().requests_to("/desktop/events", "POST").size(), 1U); // app_connected
    run([](auth::AuthState& state) -> boost::asio::awaitable<void> {
        co_await state.session_lock.lock();
        state.session->expires_at = std::chrono::steady_clock::now();
        state.session_lock.unlock();
    }(composed->account));
    telemetry::send_usage_event(*app, composed->usage_events, "setup_completed",
                                nlohmann::json::object());
    // Read straight after the call without waiting: with an expired token the event is given up
    // before any request starts.
    EXPECT_EQ(composed->usage_events.in_flight.load(), 0U);
    EXPECT_EQ(service().requests_to("/desktop/events", "POST").size(), 1U);
    // The log was not cleared in this test, so the one token request is the sign-in's own. A
    // second would mean that an event had set off a refresh.
    EXPECT_TRUE(service().requests_to("/desktop/oauth/token", "POST").size() == 1U);
}

} // namespace
} // namespace voxlet::testing
