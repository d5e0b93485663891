/*
 * Checks how a sign-in is saved, loaded, deleted and restored, using a fake platform whose
 * credential store is keyed by service origin. The fixture composes a whole application for one
 * origin. Tests either run a store operation to its end with run(), or start the restore and wait
 * for the first account event that reaches the fake shell. They arrange and inspect the store
 * directly through the fake's `failure`, `secrets` and `writes`.
 */
#include "app/app.h"
#include "app/events.h"
#include "app/runtime.h"
#include "auth/restore_sign_in.h"
#include "auth/stored_credential.h"
#include "platform/fake/fake_platform.h"
#include "program/make_app.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <thread>

namespace voxlet::auth {
namespace {

using platform::CredentialFailure;

class AccountStoreTest : public testing::Test {
protected:
    // The restore's periodic refresh is still running: it ends before the application goes.
    ~AccountStoreTest() override { runtime.shutdown(); }

    // Spawns the coroutine on the application's executor and blocks the test's thread until it
    // ends; get() also rethrows an exception that left the coroutine. It must not be called from
    // the runtime's own thread, which would then wait for itself.
    template <typename Awaitable> auto run(Awaitable task) {
        return boost::asio::co_spawn(app.executor(), std::move(task), boost::asio::use_future)
            .get();
    }

    // Waits (at most five seconds) for the first `account-state` event.
    std::optional<nlohmann::json> first_account_state() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            // The fake shell keeps the events it was sent, so one published before this call is
            // still found. Taking the front one means later events don't change the answer.
            const auto events = platform.shell.events_named(app::events::account_state);
            if (!events.empty()) {
                return events.front().payload;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

    // Both the service address given to the application and the key its sign-in is stored under.
    const std::string origin = "https://127.0.0.1:1";
    // The order of these members matters: `made` is built from the platform and the runtime and is
    // destroyed before them, and `app` refers into `made`.
    app::Runtime runtime;
    platform::FakePlatform platform{std::filesystem::temp_directory_path()};
    std::unique_ptr<program::Application> made =
        program::make_app(platform.facilities(), runtime.executor(), runtime.blocking_executor(),
                          app::Timings{}, app::ServiceAddresses{origin, "", ""})
            .value();
    app::App& app = made->app;
};

TEST_F(AccountStoreTest, EachOperationHasItsOwnSentenceForAStoreFailure) {
    const std::string unavailable =
        "Your system credential store is unavailable. Unlock it and try again.";
    const AuthSession session{"client", "refresh", "access", {}};
    struct Case {
        CredentialFailure failure;
        std::string load, save, remove;
    };
    // An unavailable store gives the same sentence for all three operations, while a failed one
    // gives each operation its own.
    const std::vector<Case> cases{
        {CredentialFailure::Unavailable, unavailable, unavailable, unavailable},
        {CredentialFailure::Failed, "Unlock your system credential store to restore your sign-in.",
         "Could not save your sign-in. Unlock your system credential store; no credentials were "
         "written to disk.",
         "Could not remove the saved sign-in. Unlock your credential store and try again."},
    };
    for (const auto& c : cases) {
        platform.credentials.failure = c.failure;
        EXPECT_EQ(run(load_credential(app)).error().text(), c.load);
        EXPECT_EQ(run(save_credential(app, session)).error().text(), c.save);
        EXPECT_EQ(run(delete_credential(app)).error().text(), c.remove);
    }
}

TEST_F(AccountStoreTest, SavesUpTo1280Utf16UnitsAndNothingLarger) {
    // The limit applies to the whole stored JSON, not to the token alone. The JSON around an empty
    // token takes 36 characters, which leaves 1280 - 36 = 1244 for the token. All of it is ASCII,
    // so size() equals the number of UTF-16 units.
    const std::size_t framing = std::string(R"({"client_id":"c","refresh_token":""})").size();
    AuthSession session{"c", std::string(1280 - framing, 'r'), "a", {}};
    ASSERT_TRUE(run(save_credential(app, session)).has_value());
    EXPECT_EQ(platform.credentials.secrets.at(origin).size(), 1280U);

    // One more character makes 1281, the smallest size that is refused.
    session.refresh_token += 'r';
    const auto refused = run(save_credential(app, session));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), "Could not save your sign-in. Unlock your system credential "
                                      "store; no credentials were written to disk.");
    // Still the one write of the first save; the refused one added none.
    EXPECT_EQ(platform.credentials.writes, 1);
}

// Having no stored sign-in is an ordinary state, so the event carries a null error.
TEST_F(AccountStoreTest, RestoreWithoutCredentialPublishesSignedOut) {
    start_restore_sign_in(app, made->service_client, made->account, made->usage_events);
    const auto state = first_account_state();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(
        *state,
        (nlohmann::json{
            {"connected", false}, {"connecting", false}, {"quota", nullptr}, {"error", nullptr}}));
}

TEST_F(AccountStoreTest, RestoreOfAnUnusableCredentialAsksToSignInAndKeepsIt) {
    // Valid JSON, but without the refresh token a restore needs.
    platform.credentials.secrets[origin] = R"({"client_id":"c"})";
    start_restore_sign_in(app, made->service_client, made->account, made->usage_events);
    const auto state = first_account_state();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ((*state)["connected"], false);
    EXPECT_EQ((*state)["error"], "Please sign in to reconnect this computer.");
    // The secret is left exactly as it was; a failed restore doesn't delete it.
    EXPECT_EQ(platform.credentials.secrets.at(origin), R"({"client_id":"c"})");
}

TEST_F(AccountStoreTest, ASignInIsKeptForTheOriginThatIssuedIt) {
    const std::string other = "https://other.example.test";
    const std::string others_sign_in = R"({"client_id":"o","refresh_token":"other-token"})";
    platform.credentials.secrets[other] = others_sign_in;
    // Another origin's sign-in is never read for this service, so its token is never sent here.
    EXPECT_EQ(run(load_credential(app)).value(), std::nullopt);
    start_restore_sign_in(app, made->service_client, made->account, made->usage_events);
    const auto state = first_account_state();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ((*state)["connected"], false);
    // A null error shows that the restore found nothing, unlike an unusable credential, which
    // would bring the request to sign in again.
    EXPECT_EQ((*state)["error"], nullptr);

    ASSERT_TRUE(run(save_credential(app, AuthSession{"c", "mine", "a", {}})).has_value());
    // Only the client id and the refresh token come back; the session's access token "a" is not
    // part of a Credential.
    EXPECT_EQ(run(load_credential(app)).value(), (Credential{"c", "mine"}));
    ASSERT_TRUE(run(delete_credential(app)).has_value());
    // Deleting takes away this origin's entry alone, and neither the save nor the delete touches
    // the other one.
    EXPECT_FALSE(platform.credentials.secrets.contains(origin));
    EXPECT_EQ(platform.credentials.secrets.at(other), others_sign_in);
}

} // namespace
} // namespace voxlet::auth
