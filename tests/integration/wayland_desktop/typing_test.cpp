/*
 * Drives the program's Wayland keyboard and clipboard against a live compositor and checks the
 * effect from outside, in real text windows and through another client's paste. The fixture opens
 * the connection; each test builds its keyboard or clipboard on it, waits until a window reports
 * focus, then types and compares what that window holds. Waiting comes first because typed keys go
 * to whichever window has the focus at that moment. The last two tests need no connection of their
 * own and check which facilities the program picks for the session it finds.
 */
#include "held_keys.h"
#include "platform/linux/clipboard_wayland.h"
#include "platform/linux/desktop_facilities.h"
#include "platform/linux/global_shortcuts_bindings.h"
#include "platform/linux/keyboard_wayland.h"
#include "support/typing_cases.h"
#include "wayland_session.h"

namespace voxlet::testing {
namespace {

// One connection to the session's compositor per test, as the program has one.
class WaylandDesktop : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests dereference
    // `connection` without checking it.
    void SetUp() override {
        auto made = platform::WaylandConnection::create();
        ASSERT_TRUE(made) << made.error().text();
        connection = std::move(*made);
    }
    // Keyboards and clipboards built on it are locals of the test body, so they are gone before it
    // closes.
    std::unique_ptr<platform::WaylandConnection> connection;
};

class WaylandTyping : public WaylandDesktop, public ::testing::WithParamInterface<std::string> {
protected:
    // Runs after a failed assertion too, so the "de" run cannot leave its layout behind for later
    // tests in the same session.
    void TearDown() override { keyboard_layout("us"); }
};

TEST_P(WaylandTyping, PutsExactlyTheTextIntoTheFocusedNativeWindow) {
    auto keyboard = platform::WaylandKeyboard::create(
        *connection, platform::WaylandToplevels::create(*connection));
    ASSERT_TRUE(keyboard) << keyboard.error().text();
    // Set after the keyboard exists, so the keyboard has to cope with a layout chosen later than
    // its own creation.
    keyboard_layout(GetParam());
    WaylandTextTarget target(VOXLET_WAYLAND_TEXT_TARGET);
    ASSERT_TRUE(target.focused());
    ASSERT_TRUE((*keyboard)->focused_window());

    // More than one keymap holds.
    expect_every_case_arrives(**keyboard, target, 450);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaylandTyping, ::testing::Values("us", "de"),
                         [](const ::testing::TestParamInfo<std::string>& layout) {
                             // The layout becomes the end of the test's name, where GoogleTest
                             // accepts only letters, digits and underscores; a name such as
                             // "de-neo" would need converting first.
                             return layout.param;
                         });

TEST_F(WaylandDesktop, TheFocusedWindowIsTheOneTheCompositorActivated) {
    auto keyboard = platform::WaylandKeyboard::create(
        *connection, platform::WaylandToplevels::create(*connection));
    ASSERT_TRUE(keyboard) << keyboard.error().text();
    WaylandTextTarget first(VOXLET_WAYLAND_TEXT_TARGET);
    ASSERT_TRUE(first.focused());
    const auto first_window = (*keyboard)->focused_window();
    ASSERT_TRUE(first_window);

    WaylandTextTarget second(VOXLET_WAYLAND_TEXT_TARGET);
    ASSERT_TRUE(second.focused());
    const auto second_window = (*keyboard)->focused_window();
    ASSERT_TRUE(second_window);
    // Without this check, a focused_window() that gave one constant answer would pass the final
    // comparison as well.
    EXPECT_NE(second_window, first_window);

    ASSERT_EQ(std::system("swaymsg -q focus prev"), 0);
    // The report read earlier is used up, so this waits for a new one, sent when the focus comes
    // back.
    ASSERT_TRUE(first.focused());
    EXPECT_EQ((*keyboard)->focused_window(), first_window);
}

TEST_F(WaylandDesktop, WithoutTheWindowListTheTextGoesWhereTheUserIs) {
    auto keyboard = platform::WaylandKeyboard::create(*connection, nullptr);
    ASSERT_TRUE(keyboard) << keyboard.error().text();
    WaylandTextTarget first(VOXLET_WAYLAND_TEXT_TARGET);
    ASSERT_TRUE(first.focused());
    const auto at_start = (*keyboard)->focused_window();
    WaylandTextTarget second(VOXLET_WAYLAND_TEXT_TARGET);
    ASSERT_TRUE(second.focused());
    // With no window list the keyboard cannot tell the two windows apart, so its answer stays the
    // same although the focus has moved.
    EXPECT_EQ((*keyboard)->focused_window(), at_start);
    ASSERT_TRUE((*keyboard)->type_text("here"));
    EXPECT_EQ(second.text_when("here"), "here");
    EXPECT_EQ(first.text(), "");
}

TEST_F(WaylandDesktop, ModifiersTheUserHoldsDoNotTurnTheTextIntoCommands) {
    auto keyboard = platform::WaylandKeyboard::create(*connection, nullptr);
    ASSERT_TRUE(keyboard) << keyboard.error().text();
    HeldKeys user(*connection);
    WaylandTextTarget target(VOXLET_WAYLAND_TEXT_TARGET);
    ASSERT_TRUE(target.focused());
    ASSERT_TRUE((*keyboard)->type_text("first "));
    // The first text has to be in the window before Control goes down, or there would be nothing
    // for a stray Control+A to replace.
    ASSERT_EQ(target.text_when("first "), "first ");
    // Control+A would select everything and the next letters replace it.
    user.press(key_left_control);
    const auto typed = (*keyboard)->type_text("and a second");
    // Released before the result is asserted, since a failed ASSERT leaves the test at once and
    // would skip this line.
    user.release(key_left_control);
    ASSERT_TRUE(typed) << typed.error().text();
    EXPECT_EQ(target.text_when("first and a second"), "first and a second");
}

TEST_F(WaylandDesktop, ANullCharacterTypesNothing) {
    auto keyboard = platform::WaylandKeyboard::create(*connection, nullptr);
    ASSERT_TRUE(keyboard) << keyboard.error().text();
    WaylandTextTarget target(VOXLET_WAYLAND_TEXT_TARGET);
    ASSERT_TRUE(target.focused());
    // The length is given because a plain C string would end at the null: 6 letters, the null and
    // 5 letters make 12. The whole text must be refused, including the part before the null.
    EXPECT_FALSE((*keyboard)->type_text(std::string("before\0after", 12)));
    // A marker: had "before" been typed, it would stand in front of the x.
    ASSERT_TRUE((*keyboard)->type_text("x"));
    EXPECT_EQ(target.text_when("x"), "x") << "nothing of the refused text arrived";
}

TEST_F(WaylandDesktop, AnotherWaylandClientPastesTheClipboard) {
    auto clipboard = platform::WaylandDataControlClipboard::create(*connection);
    ASSERT_TRUE(clipboard) << clipboard.error().text();
    // Covers UTF-8 characters of two, three and four bytes, then a line break. The literal is
    // split after \x9F because the following "e" is itself a hex digit and would be read as part
    // of the escape.
    for (const std::string text : {"Gr\xC3\xBC\xC3\x9F"
                                   "e \xE2\x82\xAC \xE4\xB8\xAD \xF0\x9F\x98\x80",
                                   "two\nlines"}) {
        ASSERT_TRUE((*clipboard)->set_text(text));
        EXPECT_EQ(clipboard_as_wayland_clients_see_it(), text);
    }
    // Another program takes the clipboard; the next text takes it back.
    ASSERT_EQ(std::system("wl-copy someone-else"), 0);
    // Shows that the other program really replaced our text, so the next check proves a takeover
    // and not a leftover.
    EXPECT_EQ(clipboard_as_wayland_clients_see_it(), "someone-else");
    ASSERT_TRUE((*clipboard)->set_text("ours again"));
    EXPECT_EQ(clipboard_as_wayland_clients_see_it(), "ours again");
}

TEST(WaylandSession, TheProgramChoosesTheCompositorsWays) {
    const auto offers = platform::session_offers_from_environment();
    ASSERT_TRUE(offers.wayland_session);
    const auto facilities = platform::desktop_facilities(nullptr, offers);
    // Compares the whole object, so a path that is added, missing or different fails the test.
    EXPECT_EQ(domain::to_json(facilities.paths), (nlohmann::json{{"wayland", true},
                                                                 {"typing", "virtual_keyboard"},
                                                                 {"clipboard", "data_control"},
                                                                 {"shortcut", "command_line"},
                                                                 {"focus", "same_window"}}));
    // Uses the chosen clipboard as well, since the names of the paths alone do not show that it
    // works.
    ASSERT_TRUE(facilities.clipboard->set_text("chosen"));
    EXPECT_EQ(clipboard_as_wayland_clients_see_it(), "chosen");
}

// In a session whose portal frontend finds KDE's backend (wayland_foreign_portal), as a person
// running sway who has a KDE program installed has: the frontend offers that backend's shortcut,
// which no compositor here would ever fire, and its typing through a kwin that is not there.
TEST(WaylandSession, AnotherDesktopsPortalBackendIsNotUsed) {
    auto portal = platform::PortalConnection::create();
    ASSERT_TRUE(portal);
    // Without this, the checks below would also pass in a session with no foreign backend and
    // prove nothing about ignoring one.
    ASSERT_TRUE((*portal)->interface_version("org.freedesktop.portal.GlobalShortcuts"))
        << "the frontend offers the other desktop's shortcut";
    const auto facilities = platform::desktop_facilities(nullptr);
    EXPECT_EQ(facilities.paths.shortcut, domain::ShortcutPath::CommandLine);
    EXPECT_EQ(facilities.paths.typing, domain::TypingPath::VirtualKeyboard);
    ASSERT_TRUE(facilities.shortcuts->unavailable());
    EXPECT_EQ(facilities.shortcuts->unavailable()->text(), platform::no_shortcut_portal);
}

} // namespace
} // namespace voxlet::testing
