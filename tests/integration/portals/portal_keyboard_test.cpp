#include "platform/linux/keyboard_portal.h"
#include "standin_portal.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace voxlet::testing {

namespace {

using platform::PortalConnection;
using platform::PortalKeyboard;

constexpr int pressed = 1;
constexpr int released = 0;

// The keys the portal must have taken for `keysyms`: each pressed and released in turn.
nlohmann::json strokes(std::initializer_list<int> keysyms) {
    auto keys = nlohmann::json::array();
    for (const int keysym : keysyms) {
        keys.push_back({keysym, pressed});
        keys.push_back({keysym, released});
    }
    return keys;
}

class PortalTyping : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& portal_options = {}) {
        portal = std::make_unique<StandInPortal>(portal_options);
        connection = PortalConnection::create().value();
    }
    std::unique_ptr<PortalKeyboard> keyboard() {
        return PortalKeyboard::create(*connection, token_file()).value();
    }
    std::filesystem::path token_file() const { return folder.path() / "settings" / "token"; }

    TempFolder folder;
    std::unique_ptr<StandInPortal> portal;
    std::unique_ptr<PortalConnection> connection;
};

TEST_F(PortalTyping, TypesEachCharacterAsItsKeysym) {
    start();
    auto typing = keyboard();
    struct Case {
        const char* name;
        const char* text;
        nlohmann::json keys;
    };
    const Case cases[] = {
        {"ASCII", "Hi, 5!", strokes({'H', 'i', ',', ' ', '5', '!'})},
        {"umlauts and the euro", "Ärger €", strokes({0xc4, 'r', 'g', 'e', 'r', ' ', 0x10020ac})},
        {"CJK", "日本", strokes({0x10065e5, 0x100672c})},
        {"emoji", "ok 😀", strokes({'o', 'k', ' ', 0x101f600})},
        {"line feed as Return, tab as Tab", "a\nb\tc", strokes({'a', 0xff0d, 'b', 0xff09, 'c'})},
        {"a carriage return and line feed are one Return", "a\r\nb", strokes({'a', 0xff0d, 'b'})},
    };
    for (const auto& c : cases) {
        portal->clear_keys();
        const auto typed = typing->type_text(c.text);
        ASSERT_TRUE(typed) << c.name << ": " << typed.error().text();
        EXPECT_EQ(portal->record()["keys"], c.keys) << c.name;
    }
    // A null character types nothing at all.
    portal->clear_keys();
    EXPECT_FALSE(typing->type_text(std::string("a\0b", 3)));
    EXPECT_TRUE(portal->record()["keys"].empty());
}

TEST_F(PortalTyping, AsksForConsentOnceAndKeepsTheTokenForTheUserAlone) {
    start();
    ASSERT_TRUE(keyboard()->type_text("a"));
    ASSERT_TRUE(std::filesystem::exists(token_file()));
    struct stat status {};
    ASSERT_EQ(stat(token_file().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // The next start of the program restores the consent instead of asking again.
    portal->clear_keys();
    ASSERT_TRUE(keyboard()->type_text("b"));
    const auto seen = portal->record();
    EXPECT_EQ(seen["consent_asked"], 1);
    EXPECT_EQ(seen["restore_tokens_seen"].size(), 1u);
    EXPECT_EQ(seen["keys"], strokes({'b'}));
}

TEST_F(PortalTyping, APortalWithoutPersistenceIsAskedEachTimeAndNoTokenIsKept) {
    start({"--remote-desktop-version", "1"});
    ASSERT_TRUE(keyboard()->type_text("a"));
    ASSERT_TRUE(keyboard()->type_text("b"));
    EXPECT_EQ(portal->record()["consent_asked"], 2);
    EXPECT_FALSE(std::filesystem::exists(token_file()));
}

TEST_F(PortalTyping, ARefusalSaysWhyAndTheNextTextAsksAgain) {
    start();
    struct Case {
        const char* method;
        std::uint32_t code;
        const char* sentence;
    };
    const Case cases[] = {
        {"CreateSession", 2, "The desktop did not open a typing session for Voxlet."},
        {"SelectDevices", 2, "The desktop did not open a typing session for Voxlet."},
        {"Start", 1, "Typing was not allowed in the desktop's dialog, so the text was not typed."},
        {"Start", 2, "The desktop could not start typing for Voxlet."},
    };
    for (const auto& c : cases) {
        portal->answer_next(c.method, c.code);
        const auto typed = keyboard()->type_text("a");
        ASSERT_FALSE(typed) << c.method << " " << c.code;
        EXPECT_EQ(typed.error().text(), c.sentence) << c.method << " " << c.code;
    }
    // The same keyboard, refused once, asks again with the next text.
    portal->answer_next("Start", 1);
    auto typing = keyboard();
    EXPECT_FALSE(typing->type_text("a"));
    EXPECT_TRUE(typing->type_text("b"));
    EXPECT_EQ(portal->record()["keys"], strokes({'b'}));

    // A session the desktop ends is started anew for the next text.
    portal->close_sessions();
    portal->clear_keys();
    EXPECT_TRUE(within_deadline([&] { return typing->type_text("c").has_value(); }));
    EXPECT_EQ(portal->record()["keys"].back(), nlohmann::json({'c', released}));
}

TEST_F(PortalTyping, ADesktopWithoutThePortalSaysSo) {
    start({"--no-remote-desktop"});
    const auto made = PortalKeyboard::create(*connection, token_file());
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().text(), "This desktop offers no remote-desktop portal to type with.");
}

} // namespace

} // namespace voxlet::testing
