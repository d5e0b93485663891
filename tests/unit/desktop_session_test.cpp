#include "platform/linux/desktop_session.h"

#include <gtest/gtest.h>

#include <string>

namespace voxlet::platform {
namespace {

using domain::ClipboardPath;
using domain::DesktopPaths;
using domain::FocusRule;
using domain::ShortcutPath;
using domain::TypingPath;

struct ChoiceCase {
    std::string name;
    SessionOffers offers;
    DesktopPaths chosen;
};

class DesktopPathChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DesktopPathChoice, FollowsWhatTheSessionOffers) {
    EXPECT_EQ(choose_desktop_paths(GetParam().offers), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, DesktopPathChoice,
    ::testing::Values(
        ChoiceCase{"X11", {.x11_display = true}, DesktopPaths{}},
        // What a Wayland compositor's globals say only counts in a Wayland session.
        ChoiceCase{"X11IgnoresWaylandGlobals",
                   {.x11_display = true, .virtual_keyboard = true, .data_control = true},
                   DesktopPaths{}},
        ChoiceCase{"Wlroots",
                   {.x11_display = true,
                    .wayland_session = true,
                    .virtual_keyboard = true,
                    .data_control = true,
                    .foreign_toplevel = true},
                   {true, TypingPath::VirtualKeyboard, ClipboardPath::DataControl,
                    ShortcutPath::CommandLine, FocusRule::SameWindow}},
        ChoiceCase{"WlrootsWithoutTheWindowList",
                   {.wayland_session = true, .virtual_keyboard = true},
                   {true, TypingPath::VirtualKeyboard, ClipboardPath::X11Selection,
                    ShortcutPath::CommandLine, FocusRule::CurrentFocus}},
        ChoiceCase{"Portals",
                   {.x11_display = true,
                    .wayland_session = true,
                    .foreign_toplevel = true,
                    .global_shortcuts_portal = true,
                    .remote_desktop_portal = true},
                   {true, TypingPath::RemoteDesktopPortal, ClipboardPath::X11Selection,
                    ShortcutPath::GlobalShortcutsPortal, FocusRule::CurrentFocus}},
        // X11 typing under Wayland reaches XWayland windows only, so it is not a way to type.
        ChoiceCase{"WaylandWithNothing",
                   {.x11_display = true, .wayland_session = true},
                   {true, TypingPath::None, ClipboardPath::X11Selection, ShortcutPath::CommandLine,
                    FocusRule::CurrentFocus}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& choice) { return choice.param.name; });

} // namespace
} // namespace voxlet::platform
