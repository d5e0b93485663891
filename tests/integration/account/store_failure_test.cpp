/*
 * Checks the sentences the user gets when the system credential store cannot be used, through a
 * restore and then a new sign-in, and for a missing store also a sign-out. The two fixtures need
 * different sessions around the process. The first locks the login keyring and does not unlock it
 * again, so whatever runs after it in that session finds it locked.
 */
#include "account_fixture.h"
#include "auth/restore_sign_in.h"

namespace voxlet::testing {
namespace {

// Run in a session whose keyring gets locked.
class StoreLocked : public AccountFixture {};

TEST_F(StoreLocked, LockedKeyringGivesItsSentences) {
    // Signing in first puts an item in the keyring, so the restore has something locked to find.
    ASSERT_EQ(sign_in()["connected"], true);
    // With --print-reply the tool waits for the answer, so its exit status tells whether the lock
    // call failed.
    ASSERT_EQ(std::system("dbus-send --session --print-reply --dest=org.freedesktop.secrets "
                          "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
                          "array:objpath:/org/freedesktop/secrets/collection/login >/dev/null"),
              0);
    make_app();
    auth::start_restore_sign_in(*app, composed->service_client, composed->account,
                                composed->usage_events);
    const auto restored = wait_for_account_state([](const nlohmann::json&) { return true; });
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ((*restored)["connected"], false);
    EXPECT_EQ((*restored)["error"], "Unlock your system credential store to restore your sign-in.");

    // Saving has a sentence of its own, and a sign-in that cannot be saved does not count as
    // connected.
    const auto login = sign_in();
    EXPECT_EQ(login["error"], "Could not save your sign-in. Unlock your system credential store; "
                              "no credentials were written to disk.");
    EXPECT_EQ(login["connected"], false);
}

// Run without any session bus.
class StoreMissing : public AccountFixture {};

TEST_F(StoreMissing, MissingSecretServiceGivesItsSentence) {
    auth::start_restore_sign_in(*app, composed->service_client, composed->account,
                                composed->usage_events);
    const auto restored = wait_for_account_state([](const nlohmann::json&) { return true; });
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ((*restored)["error"],
              "Your system credential store is unavailable. Unlock it and try again.");
    const auto login = sign_in();
    EXPECT_EQ(login["error"],
              "Your system credential store is unavailable. Unlock it and try again.");
    // Signing out has to delete the stored credential, so it fails as well when the store cannot
    // be reached.
    const auto answer = command("sign_out");
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().text(),
              "Your system credential store is unavailable. Unlock it and try again.");
}

} // namespace
} // namespace voxlet::testing
