/*
 * Checks how a Linux session settles on its ways to type, use the clipboard, take shortcuts and
 * judge the focus, and which portal backends count for the running desktop. Both choices are
 * tested by tables: a struct holds one row, TEST_P compares the result with it, and the row's name
 * becomes the name of the test. The backends in the second table come from portal file texts that
 * parse_portal_file reads once for all rows.
 */
#include "platform/linux/desktop_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace voxlet::platform {
namespace {

using domain::ClipboardPath;
using domain::DesktopPaths;
using domain::FocusRule;
using domain::ShortcutPath;
using domain::TypingPath;

// One row of the table. GoogleTest accepts only letters, digits and underscores in the name, and
// two rows of one suite must not share a name.
struct ChoiceCase {
    std::string name;
    SessionOffers offers;
    DesktopPaths chosen;
};

class DesktopPathChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The whole DesktopPaths is compared, so a row about typing also pins the clipboard, the shortcut
// and the focus rule.
TEST_P(DesktopPathChoice, FollowsWhatTheSessionOffers) {
    EXPECT_EQ(choose_desktop_paths(GetParam().offers), GetParam().chosen);
}

// The expected values stand in the order Wayland, typing, clipboard, shortcut, focus; a default
// DesktopPaths is the X11 answer. SameWindow needs more than the window list: Portals has
// foreign_toplevel but types through the portal and gets CurrentFocus, while Wlroots has it
// together with the virtual keyboard and gets SameWindow. A GlobalShortcuts portal is preferred to
// GNOME's custom shortcut when both are possible.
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
        // GNOME before 48: its portal types, and its own custom shortcut runs the command line.
        ChoiceCase{"GnomeWithoutGlobalShortcuts",
                   {.wayland_session = true, .gnome = true, .remote_desktop_portal = true},
                   {true, TypingPath::RemoteDesktopPortal, ClipboardPath::X11Selection,
                    ShortcutPath::GnomeCustomShortcut, FocusRule::CurrentFocus}},
        ChoiceCase{"GnomeWithGlobalShortcuts",
                   {.wayland_session = true,
                    .gnome = true,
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

// The portal files as Debian 12's backends install them.
const PortalBackend kde = parse_portal_file(
    "[portal]\n"
    "DBusName=org.freedesktop.impl.portal.desktop.kde\n"
    "Interfaces=org.freedesktop.impl.portal.Access;org.freedesktop.impl.portal.RemoteDesktop;"
    "org.freedesktop.impl.portal.GlobalShortcuts\n"
    "UseIn=KDE\n");
// Unlike the text above, this one has a comment line and a semicolon after its last interface,
// which must not add an empty entry. It also lacks GlobalShortcuts, on which the KdeUnderGnome row
// depends.
const PortalBackend gnome = parse_portal_file(
    "# comment\n"
    "[portal]\n"
    "DBusName=org.freedesktop.impl.portal.desktop.gnome\n"
    "Interfaces=org.freedesktop.impl.portal.Account;org.freedesktop.impl.portal.RemoteDesktop;\n"
    "UseIn=gnome\n");

TEST(PortalFile, ReadsTheInterfacesAndDesktopsOfItsPortalGroupOnly) {
    EXPECT_EQ(gnome.interfaces,
              (std::vector<std::string>{"org.freedesktop.impl.portal.Account",
                                        "org.freedesktop.impl.portal.RemoteDesktop"}));
    EXPECT_EQ(gnome.use_in, std::vector<std::string>{"gnome"});
    // The keys of the other group must not leak into the result, so the interfaces stay empty.
    // Blanks around the equals sign and the semicolon are dropped, as is the carriage return: "x ;
    // y\r\n" gives x and y.
    const auto other =
        parse_portal_file("[other]\nInterfaces=a\nUseIn=b\n[portal]\nUseIn = x ; y\r\n");
    EXPECT_TRUE(other.interfaces.empty());
    EXPECT_EQ(other.use_in, (std::vector<std::string>{"x", "y"}));
}

// The two interfaces have separate answers because a backend may offer one without the other.
struct BackendCase {
    std::string name;
    PortalBackends backends;
    bool shortcuts; // GlobalShortcuts counts
    bool typing;    // RemoteDesktop counts
};

class PortalOfThisDesktop : public ::testing::TestWithParam<BackendCase> {};

TEST_P(PortalOfThisDesktop, CountsOnlyTheRunningDesktopsBackends) {
    // The short name is asked for, while the portal files list the interface with its full prefix.
    EXPECT_EQ(portal_of_this_desktop(GetParam().backends, "GlobalShortcuts"), GetParam().shortcuts);
    EXPECT_EQ(portal_of_this_desktop(GetParam().backends, "RemoteDesktop"), GetParam().typing);
}

// In KdeUnderGnome, the desktop GNOME matches "gnome" in UseIn despite the case, and "ubuntu"
// before it does no harm. That backend has RemoteDesktop but not GlobalShortcuts, and KDE's does
// not count there, hence false and true. An empty desktop list matches no backend and gives false,
// whereas an empty list of backends gives true.
INSTANTIATE_TEST_SUITE_P(
    Sessions, PortalOfThisDesktop,
    ::testing::Values(
        BackendCase{"KdeOnKde", {.desktops = {"KDE"}, .installed = {kde, gnome}}, true, true},
        // The frontend would fall back to KDE's backend under sway and for GNOME's shortcut.
        BackendCase{
            "KdeUnderSway", {.desktops = {"sway"}, .installed = {kde, gnome}}, false, false},
        BackendCase{"KdeUnderGnome",
                    {.desktops = {"ubuntu", "GNOME"}, .installed = {kde, gnome}},
                    false,
                    true},
        BackendCase{"NoDesktopNamed", {.desktops = {}, .installed = {kde}}, false, false},
        // Nothing tells which backend serves: the frontend is believed.
        BackendCase{"NoPortalFiles", {.desktops = {"sway"}, .installed = {}}, true, true},
        // A configuration names the backends; the frontend takes no other desktop's.
        BackendCase{"Configured",
                    {.desktops = {"sway"}, .installed = {kde}, .configured = true},
                    true,
                    true}),
    [](const ::testing::TestParamInfo<BackendCase>& c) { return c.param.name; });

} // namespace
} // namespace voxlet::platform
