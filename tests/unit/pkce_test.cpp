/*
 * Checks the random sign-in values for length, alphabet and repeats, and compares the challenge,
 * base64url and form encoding with fixed results.
 */
#include "auth/form_encoding.h"
#include "auth/pkce.h"

#include <gtest/gtest.h>

#include <set>

namespace voxlet::auth {
namespace {

// An empty text passes too, so the lengths are checked separately. The padding sign "=" is not in
// the alphabet.
bool is_base64url(const std::string& text) {
    return text.find_first_not_of(
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
           std::string::npos;
}

TEST(Pkce, ValuesHaveTheirLengthsAndAlphabet) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const auto state = random_url_token();
        const auto verifier = make_code_verifier();
        // Without padding, 32 bytes take 43 characters and 64 bytes take 86. PKCE allows verifiers
        // of 43 to 128 characters.
        EXPECT_EQ(state.size(), 43U);
        EXPECT_EQ(verifier.size(), 86U);
        EXPECT_TRUE(is_base64url(state) && is_base64url(verifier));
        EXPECT_TRUE(seen.insert(state).second);
        EXPECT_TRUE(seen.insert(verifier).second);
    }
}

TEST(Pkce, ChallengeIsBase64UrlSha256) {
    // Worked out independently with Python's hashlib and base64.
    EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mJ92K9bnFsrDQzT-xuNYAzb-Dk5_"),
              "FfwF10cdU3dbjwwV8rMqskdG-AeuqRAZ_IwX4JuyOww");
    const unsigned char bytes[] = {0xfb, 0xff, 0xbf, 0x01};
    // Lengths 1 to 4 cover each remainder of a three-byte group: 2, 3, 4 and 6 characters, with no
    // padding added.
    EXPECT_EQ(base64url(std::span(bytes, 1)), "-w");
    EXPECT_EQ(base64url(std::span(bytes, 2)), "-_8");
    EXPECT_EQ(base64url(std::span(bytes, 3)), "-_-_");
    EXPECT_EQ(base64url(std::span(bytes, 4)), "-_-_AQ");
}

TEST(FormEncoding, EncodesLikeAForm) {
    EXPECT_EQ(form_urlencode("http://127.0.0.1:5/callback"),
              "http%3A%2F%2F127.0.0.1%3A5%2Fcallback");
    // Form rules differ from plain URL escaping: a space becomes "+", "~" is escaped, and each
    // UTF-8 byte is escaped by itself.
    EXPECT_EQ(form_urlencode("a b*-._~\xC3\xA9"), "a+b*-._%7E%C3%A9");
    EXPECT_EQ(with_form_query("https://h/p", {{"b", "1"}, {"a", "x&y"}}),
              "https://h/p?b=1&a=x%26y");
}

} // namespace
} // namespace voxlet::auth
