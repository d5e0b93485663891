/*
 * Checks how the sign-in credential is turned into JSON text and read back, along with the helper
 * that measures text in UTF-16 units. Writing has one exact form, whereas reading accepts a few
 * shapes and answers every listed bad text with the same sentence, which asks the person to sign
 * in again.
 */
#include "auth/credential.h"

#include <gtest/gtest.h>

namespace voxlet::auth {
namespace {

TEST(CredentialCodec, WritesFixedOrderWithoutWhiteSpace) {
    // The quotes inside the token show that escaping survives the round trip.
    const auto text = encode_credential({"client-1", "refresh \"quoted\""});
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, R"({"client_id":"client-1","refresh_token":"refresh \"quoted\""})");
    const auto back = decode_credential(*text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, (Credential{"client-1", "refresh \"quoted\""}));
}

TEST(CredentialCodec, TextThatIsNotUtf8CannotBeSaved) {
    // The bytes 0xFF and 0xFE never occur in valid UTF-8. The failure has to come back as an error
    // value and not as an exception.
    const auto text = encode_credential({"client", std::string("\xff\xfe", 2)});
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().text(), "Could not save sign-in.");
}

TEST(CredentialCodec, CountsUtf16Units) {
    EXPECT_EQ(utf16_length("abc"), 3U);
    EXPECT_EQ(utf16_length("\u00e9\u20ac"), 2U); // two and three bytes, one unit each
    EXPECT_EQ(utf16_length("\U0001F600a"), 3U);  // a surrogate pair and one more
}

TEST(CredentialCodec, ReadsTheAcceptedShapes) {
    struct Case {
        const char* text;
        Credential expected;
    };
    // Member order, unknown members and outer white space do not matter, and an array gives the
    // client id first. The nested "client_id" is no duplicate, because it belongs to another
    // object.
    const std::vector<Case> cases{
        {R"({"client_id":"c","refresh_token":"r"})", {"c", "r"}},
        {R"( {"refresh_token":"r","extra":1,"client_id":"c"} )", {"c", "r"}},
        {R"(["c","r"])", {"c", "r"}},
        {R"({"client_id":"c","refresh_token":"r","nested":{"client_id":"x"}})", {"c", "r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto credential = decode_credential(c.text);
        ASSERT_TRUE(credential.has_value());
        EXPECT_EQ(*credential, c.expected);
    }
}

TEST(CredentialCodec, RefusesEverythingElse) {
    // A repeated member is refused even when both values are equal, as with the two
    // "refresh_token" entries. An array needs exactly two strings, and nothing may follow the JSON
    // value.
    for (const char* text : {"", "not json", R"({"client_id":"c"})", R"({"refresh_token":"r"})",
                             R"({"client_id":"c","refresh_token":5})",
                             R"({"client_id":"c","refresh_token":"r","client_id":"d"})",
                             R"({"client_id":"c","refresh_token":"r","refresh_token":"r"})",
                             R"(["c"])", R"(["c","r","x"])", R"(["c",1])", R"("c")",
                             R"({"client_id":"c","refresh_token":"r"} trailing)"}) {
        SCOPED_TRACE(text);
        const auto credential = decode_credential(text);
        ASSERT_FALSE(credential.has_value());
        EXPECT_EQ(credential.error().text(), "Please sign in to reconnect this computer.");
    }
}

} // namespace
} // namespace voxlet::auth
