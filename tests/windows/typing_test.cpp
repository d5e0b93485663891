/*
 * Checks typing at two levels: the list of input events built from a text, compared entry by entry
 * without a window, and real typing into an edit field whose content is read back. The typing
 * tests first wait until their window is in the foreground, since sent input goes to whichever
 * window has the focus. That field belongs to the test's own thread, so typed text shows up only
 * while pump_until dispatches messages.
 */
#include "edit_window.h"
#include "platform/windows/keyboard_send_input.h"
#include "platform/windows/typing_events.h"
#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>

namespace voxlet::platform {
namespace {

struct Key {
    WORD virtual_key;
    WORD scan;
    DWORD flags;
    bool operator==(const Key&) const = default;
};

// Checks the values that must be the same in every event here, so the expected lists need to spell
// out only what varies. A mismatch is reported without ending the conversion.
std::vector<Key> keys_of(const std::vector<INPUT>& events) {
    std::vector<Key> keys;
    for (const auto& event : events) {
        EXPECT_EQ(event.type, static_cast<DWORD>(INPUT_KEYBOARD));
        EXPECT_EQ(event.ki.time, 0U);
        EXPECT_EQ(event.ki.dwExtraInfo, 100U);
        keys.push_back({event.ki.wVk, event.ki.wScan, event.ki.dwFlags});
    }
    return keys;
}

TEST(TypingEvents, EachCodeUnitIsPressedAndReleasedAndLineFeedAndTabAreKeys) {
    const HKL layout = GetKeyboardLayout(0);
    const auto enter = static_cast<WORD>(MapVirtualKeyExW(VK_RETURN, MAPVK_VK_TO_VSC_EX, layout));
    const auto tab = static_cast<WORD>(MapVirtualKeyExW(VK_TAB, MAPVK_VK_TO_VSC_EX, layout));
    constexpr DWORD unicode = KEYEVENTF_UNICODE;
    constexpr DWORD up = KEYEVENTF_KEYUP;
    // Six UTF-16 units, so twelve events: the emoji counts as two units. Character events carry
    // the unit in the scan field and leave the virtual key 0.
    const auto events = typing_events(L"a\r\n\t\U0001F600", layout);
    ASSERT_TRUE(events);
    EXPECT_EQ(keys_of(*events), (std::vector<Key>{
                                    {0, L'a', unicode},
                                    {0, L'a', unicode | up},
                                    {0, L'\r', unicode}, // a carriage return is a character
                                    {0, L'\r', unicode | up},
                                    {VK_RETURN, enter, 0},
                                    {VK_RETURN, enter, up},
                                    {VK_TAB, tab, 0},
                                    {VK_TAB, tab, up},
                                    {0, 0xD83D, unicode}, // both halves of the surrogate pair
                                    {0, 0xD83D, unicode | up},
                                    {0, 0xDE00, unicode},
                                    {0, 0xDE00, unicode | up},
                                }));
    // MapVirtualKeyExW returns 0 when it finds no translation, and the comparison above could then
    // match on zeros.
    EXPECT_NE(enter, 0);
}

TEST(TypingEvents, TextWithAZeroCharacterCannotBeTyped) {
    // The explicit length 4 keeps the zero and the "c"; without it the view would end after "ab".
    EXPECT_FALSE(typing_events(std::wstring_view(L"ab\0c", 4), GetKeyboardLayout(0)));
}

TEST(SendInputKeyboard, TypesUnicodeLinesAndTabsIntoTheForegroundWindow) {
    EditWindow target;
    SendInputKeyboard keyboard;
    ASSERT_TRUE(target.in_front(keyboard)) << "the test window never came to the foreground";

    // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
    // would be read as part of \x9f.
    const std::string text = "Gr\xc3\xbc\xc3\x9f"
                             "e \xf0\x9f\x98\x80 \xe6\x97\xa5\nzwei\tdrei";
    ASSERT_TRUE(keyboard.type_text(text));
    // The edit field keeps a line break as a carriage return and a line feed.
    const std::wstring expected = L"Grüße \U0001F600 日\r\nzwei\tdrei";
    EXPECT_TRUE(EditWindow::pump_until([&] { return target.text() == expected; }))
        << to_utf8(target.text()).value_or("?");
}

TEST(SendInputKeyboard, TextWithAZeroCharacterTypesNothing) {
    EditWindow target;
    SendInputKeyboard keyboard;
    ASSERT_TRUE(target.in_front(keyboard));
    const auto typed = keyboard.type_text(std::string("ab\0c", 4));
    ASSERT_FALSE(typed);
    EXPECT_EQ(typed.error().text(), "Could not type the text into the focused program.");
    ASSERT_TRUE(keyboard.type_text("z")) << "a later text is typed";
    // Had "ab" been sent before the refusal, the field would read "abz" and never equal "z".
    EXPECT_TRUE(EditWindow::pump_until([&] { return target.text() == L"z"; }))
        << "nothing of the refused text arrived before it";
}

} // namespace
} // namespace voxlet::platform
