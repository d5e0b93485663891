/*
 * Exercises parse_accelerator, whose result tests as true for an accepted key combination and as
 * false for refused text. The first test multiplies modifier prefixes by keys, the second compares
 * spelling variants with one canonical value, and the last feeds in malformed text.
 */
#include "shortcuts/accelerator.h"

#include <gtest/gtest.h>

using voxlet::shortcuts::parse_accelerator;

TEST(Accelerator, ParsesEveryFormTheSettingsPageProduces) {
    const std::vector<std::string> keys = [] {
        std::vector<std::string> out{"Space", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"};
        for (char c = 'A'; c <= 'Z'; ++c)
            out.emplace_back(1, c);
        for (char c = '0'; c <= '9'; ++c)
            out.emplace_back(1, c);
        // F1 to F35 is the whole accepted range: F0 and F36 are refused further down.
        for (int f = 1; f <= 35; ++f)
            out.push_back("F" + std::to_string(f));
        return out;
    }();
    const std::vector<std::string> prefixes{
        "Control+",  "Alt+", "Shift+", "Command+", "Control+Alt+", "Command+Control+Alt+Shift+",
        "Alt+Shift+"};
    for (const auto& prefix : prefixes) {
        for (const auto& key : keys) {
            EXPECT_TRUE(parse_accelerator(prefix + key)) << prefix + key;
        }
    }
}

TEST(Accelerator, NamesMatchWithoutRegardToCase) {
    const auto canonical = parse_accelerator("Control+Alt+Space");
    ASSERT_TRUE(canonical);
    for (const char* text :
         {"control+alt+space", "CONTROL+ALT+SPACE", "Ctrl+Alt+space", " Control + Alt + Space "}) {
        EXPECT_EQ(parse_accelerator(text), canonical) << text;
    }
    // Parsing and printing round-trip for the canonical spelling.
    EXPECT_EQ(canonical->to_string(), "Control+Alt+Space");
    // The stored key takes its canonical upper-case form: f5 becomes F5 and q becomes Q.
    EXPECT_EQ(parse_accelerator("shift+f5")->key, "F5");
    EXPECT_EQ(parse_accelerator("alt+q")->key, "Q");
}

TEST(Accelerator, RefusesWhatIsNotACombination) {
    // Among these are a modifier without a key, a modifier given twice and two keys.
    for (const char* text :
         {"", "+", "Control+", "Control++", "Control+Alt", "Control+Foo", "Hyper+A", "AltGr+A",
          "Control+Control+A", "F0", "F36", "Control+AB", "A+B"}) {
        EXPECT_FALSE(parse_accelerator(text)) << text;
    }
    EXPECT_TRUE(
        parse_accelerator("F5")); // a key without modifiers parses; the page never makes one
}
