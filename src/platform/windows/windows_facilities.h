#pragma once

#include "platform/platform.h"
#include "platform/windows/audio_wasapi.h"
#include "platform/windows/autostart_run_key.h"
#include "platform/windows/clipboard_win32.h"
#include "platform/windows/connection_owners_tcp_table.h"
#include "platform/windows/credentials_credman.h"
#include "platform/windows/global_shortcuts_hotkey.h"
#include "platform/windows/keyboard_send_input.h"
#include "platform/windows/opener_shell_execute.h"
#include "platform/windows/paths_known_folder.h"
#include "platform/windows/tray_notify_icon.h"

#include <memory>

namespace voxlet::platform {

// Every Windows facility the application uses but the shell, made in one place so the program
// and its headless tests compose the same set. The audio system is declared first so it goes
// last: the cue player and the capture threads use it until the very end.
struct WindowsFacilities {
    WindowsFacilities(RunKeyAutostart start_at_login, std::unique_ptr<NotifyIconTray> icon)
        : autostart(std::move(start_at_login)), tray(std::move(icon)) {}

    // The set as the application takes it, around `shell`, with Windows' own ways of typing,
    // the clipboard and the shortcut named.
    Platform platform(Shell& shell) {
        return Platform{shell,     *tray,         paths,     autostart, opener,
                        shortcuts, credentials,   clipboard, keyboard,  audio,
                        *tray,     desktop_paths, os};
    }
    static constexpr std::string_view os = "windows";
    static constexpr domain::DesktopPaths desktop_paths{.typing = domain::TypingPath::SendInput,
                                                        .clipboard = domain::ClipboardPath::Win32,
                                                        .shortcut = domain::ShortcutPath::HotKey};

    WasapiAudioSystem audio;
    KnownFolderPaths paths;
    ShellExecuteOpener opener;
    // Its thread runs from here on, so the shortcut can be registered at setup.
    HotKeyGlobalShortcuts shortcuts;
    RunKeyAutostart autostart;
    CredentialManagerStore credentials;
    // The sign-in listener serves only programs of this user.
    TcpTableConnectionOwners connection_owners;
    Win32Clipboard clipboard;
    // Types into the foreground window; the shortcut's hook knows these keys by their marker.
    SendInputKeyboard keyboard;
    // The notification-area icon is also where notices show while the main window is hidden.
    std::unique_ptr<NotifyIconTray> tray;
};

// Makes the set on the user-interface thread, where the tray's window lives, with `icon` in the
// notification area. Fails with the sentence of the facility that could not be made.
Result<std::unique_ptr<WindowsFacilities>> windows_facilities(HICON icon);

// The program's own icon (resource 1), or none when the running program carries no icon.
HICON program_icon();

} // namespace voxlet::platform
