#pragma once

// The texts every way of typing must put into a window exactly, whatever the keyboard layout.

#include "platform/keyboard.h"
#include "support/desktop_session.h"

#include <string>
#include <vector>

namespace voxlet::testing {

// `count` distinct characters no keyboard layout has.
inline std::string many_unusual_characters(char32_t count) {
    std::string out;
    for (char32_t c = 0x4E00; c < 0x4E00 + count; ++c) {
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

// `unusual` sets how many characters of no layout one text holds: more than a way of typing can
// hold at once (spare keys, one keymap), so it has to make room while it types.
inline std::vector<TypingCase> typing_cases(char32_t unusual) {
    return {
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
        {"\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 ok",
         "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 ok"},
        {"\xE4\xB8\xAD\xE6\x96\x87\xE8\xBE\x93\xE5\x85\xA5",
         "\xE4\xB8\xAD\xE6\x96\x87\xE8\xBE\x93\xE5\x85\xA5"},
        {"ok \xF0\x9F\x98\x80\xF0\x9F\x8E\x89 done", "ok \xF0\x9F\x98\x80\xF0\x9F\x8E\x89 done"},
        {"col1\tcol2", "col1\tcol2"},
        {"line one\nline two\r\nline three", "line one\nline two\nline three"},
        {"aaa\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
         "bbb\xE4\xB8\xAD\xE4\xB8\xAD",
         "aaa\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
         "bbb\xE4\xB8\xAD\xE4\xB8\xAD"},
        {many_unusual_characters(unusual), many_unusual_characters(unusual)},
    };
}

// Types every case into the focused `target`, one after the other, checking what it holds after
// each; one wrong case does not spoil the next.
inline void expect_every_case_arrives(platform::Keyboard& keyboard, const ReportingWindow& target,
                                      char32_t unusual) {
    std::string expected;
    for (const auto& c : typing_cases(unusual)) {
        const auto typed = keyboard.type_text(c.text);
        ASSERT_TRUE(typed) << typed.error().text();
        expected += c.arrives;
        const auto arrived = target.text_when(expected);
        EXPECT_EQ(arrived, expected) << "after typing " << c.text;
        expected = arrived;
    }
}

} // namespace voxlet::testing
