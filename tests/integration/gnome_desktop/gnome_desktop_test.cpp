// Typing through the desktop portal of a real GNOME session (started by scripts/peers/with-gnome),
// with GNOME's own portal backend and mutter's keyboard.
#include "gnome_session.h"
#include "platform/linux/keyboard_portal.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace voxlet::testing {
namespace {

using platform::PortalConnection;

const std::string not_in_layout =
    "The keyboard layout in use cannot type every character of the text, so none of it was typed.";
const std::string consent_refused =
    "Typing was not allowed in the desktop's dialog, so the text was not typed.";

// The session's keyboard layout (VOXLET_GNOME_LAYOUT of with-gnome), as GNOME's keyboard settings
// hold it. The layout is the session's from its start: this test reads the settings through the
// keyfile backend, which sees another program's change only from a running main loop, where
// GNOME's own backend (dconf) reads every value fresh.
std::string session_layout() {
    const auto sources = shell("gsettings get org.gnome.desktop.input-sources sources");
    return sources.find("'de'") != std::string::npos ? "de" : "us";
}

struct LayoutCase {
    const char* name;
    std::string text;
    bool us; // the US layout types it whole; otherwise none of it is typed
    bool de;
};

const LayoutCase layout_cases[] = {
    // First after the session's start, where GNOME once lost the first key of a new keyboard.
    {"a leading z and y", "zebra yak", true, true},
    {"ASCII", "Hello, World! 0123456789 ()[]{}<>@#$%&*_+=|\\/?~'\";:-", true, true},
    {"umlauts and sharp s", "Gr\u00fc\u00dfe, \u00c4rger, \u00d6l, \u00dcbel", false, true},
    {"the euro", "5 \u20ac", false, true},
    {"typographic quotes and dashes", "\u201equoted\u201c \u2013 and \u2014", false, true},
    {"accented capitals", "\u00c9cole \u00c0 \u00c7a", false, false},
    {"CJK", "\u4e2d\u6587", false, false},
    {"emoji", "ok \U0001F600", false, false},
    {"tabs", "col1\tcol2", true, true},
    {"line breaks", "one\ntwo\r\nthree", true, true},
};

std::string arrives_as(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

// A typing session the person at the desktop allowed in its dialog.
struct AllowedKeyboard {
    AllowedKeyboard(const std::filesystem::path& token) {
        auto consent = answer_consent("allow");
        auto made = platform::PortalKeyboard::create(*connection, token);
        EXPECT_TRUE(made) << made.error().text();
        EXPECT_EQ(consent.get(), 0) << "the consent dialog was answered";
        if (made) {
            keyboard = std::move(*made);
        }
    }
    std::unique_ptr<PortalConnection> connection = PortalConnection::create().value();
    std::unique_ptr<platform::PortalKeyboard> keyboard;
};

TEST(GnomeTyping, EveryTextArrivesWholeInOrderOrNotAtAll) {
    const bool german = session_layout() == "de";
    TempFolder folder;
    AllowedKeyboard allowed(folder.path() / "token");
    ASSERT_TRUE(allowed.keyboard);
    auto& keyboard = *allowed.keyboard;
    // Opened once the dialog has gone, so the window has the focus the text goes to.
    TextTarget target;
    ASSERT_TRUE(target.focused());
    std::string expected;
    for (const auto& c : layout_cases) {
        const auto typed = keyboard.type_text(c.text);
        if (german ? c.de : c.us) {
            EXPECT_TRUE(typed) << c.name << ": " << (typed ? "" : typed.error().text());
            expected += arrives_as(c.text);
        } else {
            ASSERT_FALSE(typed) << c.name;
            EXPECT_EQ(typed.error().text(), not_in_layout) << c.name;
        }
        const auto arrived = target.text_when(expected);
        EXPECT_EQ(arrived, expected) << c.name;
        expected = arrived;
    }
    // No key stays held: a last key typed alone arrives once, not repeated.
    ASSERT_TRUE(keyboard.type_text("."));
    expected += ".";
    EXPECT_EQ(target.text_when(expected), expected);
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // longer than the key repeat delay
    EXPECT_EQ(target.text(), expected);
    screenshot("gnome-typing-" + session_layout());
}

TEST(GnomeConsent, ARefusedDialogTypesNothingAndSaysWhy) {
    TempFolder folder;
    auto connection = PortalConnection::create();
    ASSERT_TRUE(connection);
    TextTarget target;
    ASSERT_TRUE(target.focused());
    auto consent = answer_consent("refuse");
    auto keyboard = platform::PortalKeyboard::create(**connection, folder.path() / "token");
    ASSERT_TRUE(keyboard) << keyboard.error().text();
    ASSERT_EQ(consent.get(), 0) << "the consent dialog was answered";
    // A refused session is asked for once more with the next text; refused again, it says why.
    auto again = answer_consent("refuse");
    const auto typed = (*keyboard)->type_text("refused");
    EXPECT_EQ(again.get(), 0) << "the dialog was asked again";
    ASSERT_FALSE(typed);
    EXPECT_EQ(typed.error().text(), consent_refused);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(target.text(), "");
}

} // namespace
} // namespace voxlet::testing
