#pragma once

#include <nlohmann/json.hpp>

namespace voxlet::domain {

// How text is typed into other programs.
enum class TypingPath {
    X11Keys,             // XTest key events on an X11 session
    VirtualKeyboard,     // the wlroots virtual-keyboard protocol
    RemoteDesktopPortal, // the RemoteDesktop portal's keyboard (GNOME, KDE)
    None,                // no way to type: delivery puts the text on the clipboard instead
    SendInput,           // Windows' SendInput with Unicode key events
};

// How the clipboard is written from a program that has no keyboard focus.
enum class ClipboardPath {
    X11Selection, // the X11 CLIPBOARD selection (mirrored to Wayland programs through XWayland)
    DataControl,  // the wlroots data-control protocol
    Win32,        // the Windows clipboard
};

// How the user's shortcut reaches the program.
enum class ShortcutPath {
    X11Grab,               // a key grab on the X11 root window
    GlobalShortcutsPortal, // the GlobalShortcuts portal
    CommandLine,           // the desktop's own bindings running `voxlet --start` / `--stop`
    GnomeCustomShortcut,   // a custom shortcut in GNOME's keyboard settings running
                           // `voxlet --toggle` (GNOME runs them on the press only)
    HotKey,                // a Windows hot key, its release seen by a keyboard hook
};

// Which window typed text goes to.
enum class FocusRule {
    SameWindow,   // only the window that had the focus when the dictation started
    CurrentFocus, // whatever has the focus at delivery (the desktop tells no program which window
                  // is focused), unless the program's own window had it at the start
};

// The ways the desktop session offers, chosen once at start-up; the page shows them so it never
// claims a path the session lacks. The defaults are an X11 session's; Windows names its own.
struct DesktopPaths {
    bool wayland = false;
    TypingPath typing = TypingPath::X11Keys;
    ClipboardPath clipboard = ClipboardPath::X11Selection;
    ShortcutPath shortcut = ShortcutPath::X11Grab;
    FocusRule focus = FocusRule::SameWindow;

    bool operator==(const DesktopPaths&) const = default;
};

NLOHMANN_JSON_SERIALIZE_ENUM(TypingPath, {{TypingPath::X11Keys, "x11"},
                                          {TypingPath::VirtualKeyboard, "virtual_keyboard"},
                                          {TypingPath::RemoteDesktopPortal, "remote_desktop"},
                                          {TypingPath::None, "none"},
                                          {TypingPath::SendInput, "send_input"}})
NLOHMANN_JSON_SERIALIZE_ENUM(ClipboardPath, {{ClipboardPath::X11Selection, "x11"},
                                             {ClipboardPath::DataControl, "data_control"},
                                             {ClipboardPath::Win32, "win32"}})
NLOHMANN_JSON_SERIALIZE_ENUM(ShortcutPath,
                             {{ShortcutPath::X11Grab, "x11"},
                              {ShortcutPath::GlobalShortcutsPortal, "portal"},
                              {ShortcutPath::CommandLine, "command_line"},
                              {ShortcutPath::GnomeCustomShortcut, "gnome_custom_shortcut"},
                              {ShortcutPath::HotKey, "hot_key"}})
NLOHMANN_JSON_SERIALIZE_ENUM(FocusRule, {{FocusRule::SameWindow, "same_window"},
                                         {FocusRule::CurrentFocus, "current_focus"}})

// {"wayland": bool,
//  "typing": "x11" | "virtual_keyboard" | "remote_desktop" | "none" | "send_input",
//  "clipboard": "x11" | "data_control" | "win32",
//  "shortcut": "x11" | "portal" | "command_line" | "gnome_custom_shortcut" | "hot_key",
//  "focus": "same_window" | "current_focus"}
inline nlohmann::json to_json(const DesktopPaths& paths) {
    return {{"wayland", paths.wayland},
            {"typing", paths.typing},
            {"clipboard", paths.clipboard},
            {"shortcut", paths.shortcut},
            {"focus", paths.focus}};
}

} // namespace voxlet::domain
