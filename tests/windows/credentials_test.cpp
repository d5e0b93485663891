/*
 * Checks the sign-in store on the real Credential Manager of the user who runs the tests, partly
 * through the store and partly through the raw Cred calls. The fixture deletes the record under
 * the store's target name before and after each test, so a sign-in kept under that name on this
 * machine is lost. The program's own main doubles as a helper that writes or reads one credential
 * and exits; the cross-process test starts the reader through run_self.
 */
#include "child_process.h"
#include "platform/windows/credentials_credman.h"
#include "platform/windows/win32_handles.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <wincred.h>

namespace voxlet::platform {
namespace {

const std::string origin = "https://127.0.0.1:8443";
const std::string other_origin = "https://api.other.example";

// Reads the secret in a second process of this program, as the next start of Voxlet would.
std::string read_in_another_process(const std::string& from) {
    // Widens character by character, which is right only for ASCII, as both origins here are.
    return testing_support::run_self(L"--read-credential " +
                                     std::wstring(from.begin(), from.end()));
}

class CredentialManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // The result is ignored because there is often no record to delete, and the call then
        // fails.
        CredDeleteW(CredentialManagerStore::target_name, CRED_TYPE_GENERIC, 0);
    }
    void TearDown() override { SetUp(); }
    CredentialManagerStore store;
};

TEST_F(CredentialManagerTest, SecretWrittenHereIsReadByTheNextProcess) {
    const std::string secret = R"({"client_id":"c-1","refresh_token":"r-ü-😀"})";
    ASSERT_TRUE(store.write(origin, secret));
    EXPECT_EQ(read_in_another_process(origin), "secret:" + secret);
    EXPECT_EQ(read_in_another_process(other_origin), "none");

    // The record itself, as other programs of this user see it.
    CREDENTIALW* raw = nullptr;
    ASSERT_TRUE(CredReadW(CredentialManagerStore::target_name, CRED_TYPE_GENERIC, 0, &raw));
    // The blob has no final zero and its size is in bytes, so the length is passed explicitly, as
    // half that size.
    const std::wstring blob(reinterpret_cast<const wchar_t*>(raw->CredentialBlob),
                            raw->CredentialBlobSize / sizeof(wchar_t));
    EXPECT_EQ(std::wstring(raw->UserName), L"account");
    EXPECT_EQ(raw->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
    EXPECT_EQ(raw->AttributeCount, 0U);
    EXPECT_EQ(blob, LR"({"client_id":"c-1","refresh_token":"r-ü-😀"})") << "UTF-16, no final zero";
    // The strings and the blob lie in the memory freed here, so every check on them comes first.
    CredFree(raw);
}

TEST_F(CredentialManagerTest, WriteReplacesAndRemoveDeletesOnlyItsOwnOrigin) {
    ASSERT_TRUE(store.write(origin, "first"));
    ASSERT_TRUE(store.write(origin, "second"));
    EXPECT_EQ(store.read(origin).value(), std::optional<std::string>("second"));

    // Another service's sign-in is never handed out for this one, nor removed by it.
    EXPECT_EQ(store.read(other_origin).value(), std::nullopt);
    ASSERT_TRUE(store.remove(other_origin));
    EXPECT_EQ(store.read(origin).value(), std::optional<std::string>("second"));

    ASSERT_TRUE(store.remove(origin));
    EXPECT_EQ(store.read(origin).value(), std::nullopt);
    EXPECT_TRUE(store.remove(origin)) << "removing what is not there succeeds";
}

TEST_F(CredentialManagerTest, SecretOverTheLimitIsRefusedAndTheStoredOneStays) {
    ASSERT_TRUE(store.write(origin, "kept"));
    // The limit counts the bytes of the stored UTF-16, where an ASCII letter takes two. Half as
    // many letters therefore fit, and one more goes over.
    const std::string at_limit(CredentialManagerStore::max_secret_bytes / 2, 'a');
    EXPECT_TRUE(store.write(origin, at_limit));
    const auto over = store.write(origin, at_limit + "a");
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), CredentialFailure::Failed);
    // The text at the limit had already replaced "kept", so that is what must survive the refused
    // write.
    EXPECT_EQ(store.read(origin).value(), std::optional<std::string>(at_limit));
}

TEST_F(CredentialManagerTest, StoredSecretThatIsNotUtf16IsAFailure) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The lengths are given because the second text begins with a zero byte and would otherwise be
    // empty. Its two bytes read as the unit D800, the first half of a surrogate pair with no
    // second half; the three bytes of "abc" make one and a half units.
    const Case cases[] = {
        {"odd length", std::string("abc", 3)},
        {"lone surrogate", std::string("\x00\xd8", 2)},
    };
    // The credential structure takes pointers to writable characters, so the constants are copied
    // into strings that outlive the calls.
    std::wstring target = CredentialManagerStore::target_name;
    std::wstring user = L"account";
    std::wstring comment(origin.begin(), origin.end());
    for (const auto& row : cases) {
        std::string bytes = row.bytes;
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = target.data();
        credential.UserName = user.data();
        // The record carries the origin that is read below, and the read must then fail, not
        // answer that nothing is stored.
        credential.Comment = comment.data();
        credential.Persist = CRED_PERSIST_ENTERPRISE;
        credential.CredentialBlobSize = static_cast<DWORD>(bytes.size());
        credential.CredentialBlob = reinterpret_cast<LPBYTE>(bytes.data());
        ASSERT_TRUE(CredWriteW(&credential, 0)) << row.name;
        const auto read = store.read(origin);
        ASSERT_FALSE(read) << row.name;
        EXPECT_EQ(read.error(), CredentialFailure::Failed) << row.name;
    }
}

} // namespace
} // namespace voxlet::platform

int main(int argc, char** argv) {
    // A sign-in as the program stores it, for the installer's round trip (shell_under_wine.py).
    if (argc == 4 && std::string(argv[1]) == "--write-credential") {
        voxlet::platform::CredentialManagerStore store;
        return store.write(argv[2], argv[3]) ? 0 : 1;
    }
    // The second process of the cross-process test: prints what it reads and ends.
    if (argc == 3 && std::string(argv[1]) == "--read-credential") {
        voxlet::platform::CredentialManagerStore store;
        const auto read = store.read(argv[2]);
        // Three outcomes are told apart: a failed read, no secret for this origin, and a secret.
        // The prefix keeps a secret that happens to be "none" or "failed" distinct from the other
        // two.
        if (!read) {
            std::cout << "failed";
        } else if (!*read) {
            std::cout << "none";
        } else {
            std::cout << "secret:" << **read;
        }
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
