#include "platform/linux/keyboard_portal.h"
#include "standin_portal.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <sys/stat.h>

namespace voxlet::testing {

namespace {

using platform::PortalConnection;
using platform::PortalKeyboard;

constexpr int pressed = 1;
constexpr int released = 0;

// The keys the portal must have taken, by their evdev codes, each pressed and released in turn;
// a stroke with Shift holds it around its key.
struct Stroke {
    int key;
    bool shift = false;
};
nlohmann::json strokes(std::initializer_list<Stroke> keys) {
    // Starting from an array makes an empty list compare as [] and not as null.
    auto out = nlohmann::json::array();
    for (const auto& stroke : keys) {
        if (stroke.shift) {
            // Two integers in braces become a JSON array, so {KEY_H, true} yields four entries:
            // Shift 1, H 1, H 0, Shift 0.
            out.push_back({KEY_LEFTSHIFT, pressed});
        }
        out.push_back({stroke.key, pressed});
        out.push_back({stroke.key, released});
        if (stroke.shift) {
            out.push_back({KEY_LEFTSHIFT, released});
        }
    }
    return out;
}
// A session's first text starts with a Shift, which types nothing.
nlohmann::json first_strokes(std::initializer_list<Stroke> keys) {
    // {{KEY_B}} gives Shift down, Shift up, B down, B up, all in one flat array.
    auto out = strokes({{KEY_LEFTSHIFT}});
    for (auto& key : strokes(keys)) {
        out.push_back(key);
    }
    return out;
}

const std::string not_in_layout =
    "The keyboard layout in use cannot type every character of the text, so none of it was typed.";

class PortalTyping : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& portal_options = {}) {
        portal = std::make_unique<StandInPortal>(portal_options);
        // The portal's constructor waits for its "ready" line, so this has to come second: by then
        // the portal owns its name on the bus.
        connection = PortalConnection::create().value();
    }
    // Each call makes a new keyboard with the same token path, as a restarted program would.
    std::unique_ptr<PortalKeyboard> keyboard() {
        return PortalKeyboard::create(*connection, token_file()).value();
    }
    std::filesystem::path token_file() const { return folder.path() / "settings" / "token"; }

    // Members are destroyed in reverse order: the connection goes before the portal process is
    // ended, and the folder with the token goes last.
    TempFolder folder;
    std::unique_ptr<StandInPortal> portal;
    std::unique_ptr<PortalConnection> connection;
};

TEST_F(PortalTyping, TypesEachCharacterWithTheKeysOfTheLayoutInUse) {
    // No desktop names its layout here, so the text is typed in the US layout.
    start();
    auto typing = keyboard();
    // An empty text is enough to open the session. Sending it first keeps the opening Shift out of
    // the cases below, which share this keyboard.
    ASSERT_TRUE(typing->type_text(""));
    EXPECT_EQ(portal->record()["keys"], strokes({{KEY_LEFTSHIFT}}));
    struct Case {
        const char* name;
        const char* text;
        nlohmann::json keys;
    };
    const Case cases[] = {
        {"ASCII with Shift", "Hi, 5!",
         strokes({{KEY_H, true}, {KEY_I}, {KEY_COMMA}, {KEY_SPACE}, {KEY_5}, {KEY_1, true}})},
        {"line feed as Return, tab as Tab", "a\nb\tc",
         strokes({{KEY_A}, {KEY_ENTER}, {KEY_B}, {KEY_TAB}, {KEY_C}})},
        {"a carriage return and line feed are one Return", "a\r\nb",
         strokes({{KEY_A}, {KEY_ENTER}, {KEY_B}})},
    };
    for (const auto& c : cases) {
        portal->clear_keys();
        const auto typed = typing->type_text(c.text);
        ASSERT_TRUE(typed) << c.name << ": " << typed.error().text();
        EXPECT_EQ(portal->record()["keys"], c.keys) << c.name;
    }
    // A text with one character the layout lacks, or a null character, types nothing at all.
    for (const std::string& text : {std::string("ok \xC3\x84rger"), std::string("ok \xE6\x97\xA5"),
                                    std::string("ok \xF0\x9F\x98\x80"), std::string("a\0b", 3)}) {
        portal->clear_keys();
        const auto typed = typing->type_text(text);
        // The texts begin with characters the layout has, so an empty record shows that the whole
        // text is checked before the first key is sent.
        ASSERT_FALSE(typed) << text;
        // Only the text with the null character is 3 bytes long; for that one the test asks for a
        // failure but not for this sentence.
        if (text.size() > 3) {
            EXPECT_EQ(typed.error().text(), not_in_layout) << text;
        }
        EXPECT_TRUE(portal->record()["keys"].empty()) << text;
    }
}

// A clipboard lent as a program that pastes, or one that never reads it, would use it.
struct LentClipboard final : platform::PasteClipboard {
    explicit LentClipboard(bool reads) : read(reads) {}
    Status lend(const std::string& text) override {
        lent.push_back(text);
        return {};
    }
    bool give_back_once_taken(std::chrono::milliseconds) override {
        ++given_back;
        // The keyboard's result hangs on this answer: false stands for a focused program that
        // never read the clipboard.
        return read;
    }
    bool read;
    std::vector<std::string> lent;
    int given_back = 0;
};

TEST_F(PortalTyping, ATextTheLayoutCannotTypeIsPastedWholeWithControlV) {
    start();
    for (const bool read : {true, false}) {
        auto clipboard = std::make_unique<LentClipboard>(read);
        // The keyboard takes ownership of the clipboard below, so this pointer may be used only
        // while `typing` lives.
        auto* lent = clipboard.get();
        auto typing = PortalKeyboard::create(*connection, token_file(), {}, std::move(clipboard));
        ASSERT_TRUE(typing);
        portal->clear_keys();
        const auto typed = (*typing)->type_text("caf\xC3\xA9 \xE6\x97\xA5\r\nok");
        // The whole text is lent, including the letters the layout could type, and its carriage
        // return and line feed become one line feed.
        EXPECT_EQ(lent->lent, std::vector<std::string>{"caf\xC3\xA9 \xE6\x97\xA5\nok"});
        EXPECT_EQ(lent->given_back, 1);
        auto keys = strokes({{KEY_LEFTSHIFT}});
        keys.push_back({KEY_LEFTCTRL, pressed});
        keys.push_back({KEY_V, pressed});
        keys.push_back({KEY_V, released});
        keys.push_back({KEY_LEFTCTRL, released});
        // The keys are the same whether or not the text is read, since the paste has to be sent
        // before anyone can take it.
        EXPECT_EQ(portal->record()["keys"], keys);
        if (read) {
            EXPECT_TRUE(typed);
        } else {
            ASSERT_FALSE(typed);
            EXPECT_EQ(typed.error().text(),
                      "The focused program did not take the pasted text, so it was not typed.");
        }
    }
}

TEST_F(PortalTyping, AsksForConsentOnceAndKeepsTheTokenForTheUserAlone) {
    start();
    ASSERT_TRUE(keyboard()->type_text("a"));
    ASSERT_TRUE(std::filesystem::exists(token_file()));
    struct stat status {};
    ASSERT_EQ(stat(token_file().c_str(), &status), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // The next start of the program restores the consent instead of asking again.
    portal->clear_keys();
    ASSERT_TRUE(keyboard()->type_text("b"));
    const auto seen = portal->record();
    EXPECT_EQ(seen["consent_asked"], 1);
    // One token for two keyboards: the first had none to offer, the second offered the one in the
    // file.
    EXPECT_EQ(seen["restore_tokens_seen"].size(), 1u);
    EXPECT_EQ(seen["keys"], first_strokes({{KEY_B}}));
}

TEST_F(PortalTyping, APortalWithoutPersistenceIsAskedEachTimeAndNoTokenIsKept) {
    // Version 1 of the remote-desktop interface has no restore tokens, so consent cannot outlive a
    // session.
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
        // keyboard() succeeds in these cases too; the refusal surfaces in type_text, which opens
        // the session.
        const auto typed = keyboard()->type_text("a");
        ASSERT_FALSE(typed) << c.method << " " << c.code;
        EXPECT_EQ(typed.error().text(), c.sentence) << c.method << " " << c.code;
    }
    // The same keyboard, refused once, asks again with the next text.
    portal->answer_next("Start", 1);
    auto typing = keyboard();
    EXPECT_FALSE(typing->type_text("a"));
    EXPECT_TRUE(typing->type_text("b"));
    // The record was not cleared since the start, so this also shows that none of the refused
    // texts left a key.
    EXPECT_EQ(portal->record()["keys"], first_strokes({{KEY_B}}));

    // A session the desktop ends is started anew for the next text.
    portal->close_sessions();
    portal->clear_keys();
    // The keyboard may learn of the closed session only after a failed attempt, hence the retries.
    // The next check requires that such attempts leave no keys.
    EXPECT_TRUE(within_deadline([&] { return typing->type_text("c").has_value(); }));
    EXPECT_EQ(portal->record()["keys"], first_strokes({{KEY_C}}));
}

TEST_F(PortalTyping, ADesktopWithoutThePortalSaysSo) {
    start({"--no-remote-desktop"});
    // Creation itself fails here, so the result is kept to read its error instead of going through
    // keyboard().
    const auto made = PortalKeyboard::create(*connection, token_file());
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().text(), "This desktop offers no remote-desktop portal to type with.");
}

} // namespace

} // namespace voxlet::testing
