#include "platform/linux/keyboard_x11.h"
#include "x11_session.h"

namespace voxlet::testing {
namespace {

// Distinct characters no keyboard layout has, more than there are spare keys to lend at once.
std::string many_unusual_characters() {
    std::string out;
    for (char32_t c = 0x4E00; c < 0x4E00 + 150; ++c) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

struct TypingCase {
    std::string text;
    std::string arrives; // what the text view holds afterwards
};

const std::vector<TypingCase>& typing_cases() {
    static const std::vector<TypingCase> cases{
        {"Hello, World! 0123456789", "Hello, World! 0123456789"},
        {"yz YZ ()[]{}<>@#$%^&*_+=|\\/?~`'\";:-", "yz YZ ()[]{}<>@#$%^&*_+=|\\/?~`'\";:-"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e, \xC3\x84rger, \xC3\x96l, \xC3\x9C"
         "bel, Stra\xC3\x9F"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e, \xC3\x84rger, \xC3\x96l, \xC3\x9C"
         "bel, Stra\xC3\x9F"
         "e"},
        {"5 \xE2\x82\xAC, caf\xC3\xA9, na\xC3\xAFve, \xC3\xB1",
         "5 \xE2\x82\xAC, caf\xC3\xA9, na\xC3\xAFve, \xC3\xB1"},
        {"\xE4\xB8\xAD\xE6\x96\x87\xE8\xBE\x93\xE5\x85\xA5",
         "\xE4\xB8\xAD\xE6\x96\x87\xE8\xBE\x93\xE5\x85\xA5"},
        {"ok \xF0\x9F\x98\x80\xF0\x9F\x8E\x89 done", "ok \xF0\x9F\x98\x80\xF0\x9F\x8E\x89 done"},
        {"col1\tcol2", "col1\tcol2"},
        {"line one\nline two", "line one\nline two"},
        {"crlf one\r\ncrlf two", "crlf one\ncrlf two"},
        {"aaa\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
         "bbb\xE4\xB8\xAD\xE4\xB8\xAD",
         "aaa\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
         "bbb\xE4\xB8\xAD\xE4\xB8\xAD"},
        {many_unusual_characters(), many_unusual_characters()},
    };
    return cases;
}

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

    std::string expected;
    for (const auto& c : typing_cases()) {
        ASSERT_TRUE(keyboard.type_text(c.text)) << c.text;
        expected += c.arrives;
        const auto arrived = target.text_when(expected);
        EXPECT_EQ(arrived, expected) << "after typing " << c.text;
        expected = arrived; // one wrong case does not spoil the next
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Typing, ::testing::Values("us", "de"),
                         [](const ::testing::TestParamInfo<std::string>& layout) {
                             return layout.param;
                         });

TEST(TypingRefusals, ANullCharacterTypesNothing) {
    TextTarget target(VOXLET_TEXT_TARGET);
    target.focus();
    platform::X11Keyboard keyboard;
    EXPECT_FALSE(keyboard.type_text(std::string("before\0after", 12)));
    ASSERT_TRUE(keyboard.type_text("x"));
    EXPECT_EQ(target.text_when("x"), "x") << "nothing of the refused text arrived";
}

TEST(TypingRefusals, WithoutAnXServerTypingFailsAndNothingIsFocused) {
    const std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    platform::X11Keyboard keyboard;
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_FALSE(keyboard.focused_window());
    EXPECT_FALSE(keyboard.type_text("hello"));
}

} // namespace
} // namespace voxlet::testing
