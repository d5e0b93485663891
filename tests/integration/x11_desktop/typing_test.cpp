#include "platform/linux/keyboard_x11.h"
#include "support/typing_cases.h"
#include "x11_session.h"

#include <thread>

namespace voxlet::testing {
namespace {

// Encodes each code point in one to four bytes by its size. Callers must pass valid code points,
// since surrogates and values above 0x10FFFF are not checked for.
std::string utf8(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // For U+00E9 the top bits give C3 and the low six bits give A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // For U+1F600 the four bytes come out as F0 9F 98 80.
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The parameter is the layout name. The layout is set on the X server rather than in this process,
// so it is put back to "us" even when a test fails.
class Typing : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_EQ(std::system(("setxkbmap -layout " + GetParam()).c_str()), 0);
    }
    void TearDown() override { (void)std::system("setxkbmap -layout us"); }
};

TEST_P(Typing, PutsExactlyTheTextIntoTheFocusedWindow) {
    TextTarget target(VOXLET_TEXT_TARGET);
    target.focus();
    platform::X11Keyboard keyboard;
    ASSERT_EQ(keyboard.focused_window(), target.window());

    // More than there are spare keys to lend at once.
    expect_every_case_arrives(keyboard, target, 150);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Typing, ::testing::Values("us", "de"),
                         [](const ::testing::TestParamInfo<std::string>& layout) {
                             // The layout name becomes the end of the test's name, so it must be
                             // unique and made of letters, digits or underscores.
                             return layout.param;
                         });

// A dictated text as a person writes it: typographic quotes and dashes, accents and emoji, none
// of which a US layout has, 300 characters in all.
std::string typographic_text() {
    const std::u32string sentence =
        U"\u201CIt\u2019s ready\u201D \u2014 she said, \u2018d\u00E9j\u00E0 vu\u2019 \u2013 "
        U"na\u00EFve caf\u00E9, \u00DCber-Stra\u00DFe, se\u00F1or\u2026 \U0001F600 "
        U"\U0001F389 \u00BFs\u00ED? ";
    std::u32string text;
    // Whole sentences are added until there are at least 300 characters, then the surplus is cut.
    // Cutting before the conversion to UTF-8 counts characters, not bytes, and cannot split one in
    // the middle.
    while (text.size() < 300) {
        text += sentence;
    }
    text.resize(300);
    return utf8(text);
}

TEST(TypingTheLayoutLacks, ATargetThatReadsItsKeymapSlowlyGetsEveryCharacter) {
    // Every keymap change keeps this window busy for a while before it looks at the keys.
    TextTarget target(VOXLET_TEXT_TARGET, std::chrono::milliseconds(200));
    target.focus();
    platform::X11Keyboard keyboard;
    const auto text = typographic_text();
    ASSERT_TRUE(keyboard.type_text(text));
    EXPECT_EQ(target.text_when(text, std::chrono::seconds(20)), text);

    // More characters the layout lacks than there are spare keys: each key is lent again only
    // after the window confirmed what it read.
    const auto more = many_unusual_characters(40);
    // If each of the 40 characters needed its own keymap change, the window's delays alone would
    // take 8 seconds, hence the long wait below.
    const auto typed = keyboard.type_text(more);
    ASSERT_TRUE(typed) << typed.error().text();
    EXPECT_EQ(target.text_when(text + more, std::chrono::seconds(30)), text + more);
}

TEST(TypingTheLayoutLacks, AConfirmationThatComesTooLateFailsTheRestAsTypedInPart) {
    // Busy longer after each keymap change than typing waits for its confirmation.
    TextTarget target(VOXLET_TEXT_TARGET, std::chrono::milliseconds(1500));
    target.focus();
    platform::X11Keyboard keyboard(nullptr, {.release_wait = std::chrono::milliseconds(1000),
                                             .confirm_wait = std::chrono::milliseconds(300)});
    const auto text = many_unusual_characters(40); // several turns of lent keys
    const auto typed = keyboard.type_text(text);
    ASSERT_FALSE(typed);
    EXPECT_EQ(typed.error().typed(), platform::TypedPart::Some);
    EXPECT_EQ(typed.error().text(),
              "The window did not confirm in time that it received the text.");
    // What was sent before the failure still arrives right, and nothing after it.
    EXPECT_TRUE(eventually([&] { return !target.text().empty(); }, std::chrono::seconds(20)));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto arrived = target.text();
    EXPECT_LT(arrived.size(), text.size());
    EXPECT_EQ(text.substr(0, arrived.size()), arrived) << "the beginning of the text, exactly";
}

// A failed assertion here leaves only this helper; the calling test is marked as failed but runs
// on.
void keys(const std::string& action) {
    ASSERT_EQ(std::system(("xdotool " + action).c_str()), 0) << action;
}

TEST(TypingHeldKeys, AModifierHeldPastTheWaitTypesNothing) {
    TextTarget target(VOXLET_TEXT_TARGET);
    target.focus();
    platform::X11Keyboard keyboard;
    keys("keydown ctrl");
    const auto typed = keyboard.type_text("a document replaced");
    // Control is released before any assertion can end the test, or it would stay down on the
    // server for the tests that follow.
    keys("keyup ctrl");
    ASSERT_FALSE(typed);
    EXPECT_EQ(typed.error().text(), "The text was not typed because keys were still held down.");
    // Typing one more character gives the test something to wait for; any part of the refused text
    // would show up in front of it.
    ASSERT_TRUE(keyboard.type_text("x"));
    EXPECT_EQ(target.text_when("x"), "x") << "nothing of the refused text arrived";
}

TEST(TypingRefusals, ANullCharacterTypesNothing) {
    TextTarget target(VOXLET_TEXT_TARGET);
    target.focus();
    platform::X11Keyboard keyboard;
    // The length is given because a plain literal would end at the null: 6 characters, the null
    // and 5 more make 12.
    EXPECT_FALSE(keyboard.type_text(std::string("before\0after", 12)));
    ASSERT_TRUE(keyboard.type_text("x"));
    EXPECT_EQ(target.text_when("x"), "x") << "nothing of the refused text arrived";
}

TEST(TypingRefusals, WithoutAnXServerTypingFailsAndNothingIsFocused) {
    // The value is copied because unsetting the variable may invalidate the pointer. It is missing
    // only while the keyboard is constructed, so later tests find their display again.
    const std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    platform::X11Keyboard keyboard;
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_FALSE(keyboard.focused_window());
    EXPECT_FALSE(keyboard.type_text("hello"));
}

} // namespace
} // namespace voxlet::testing
