#pragma once

#include "platform/fake/fake_audio.h"
#include "platform/fake/fake_facilities.h"
#include "platform/fake/fake_notifier.h"
#include "platform/fake/fake_shell.h"
#include "platform/platform.h"

namespace voxlet::platform {

// Every facility as an in-memory fake, for building an application in unit tests.
struct FakePlatform {
    explicit FakePlatform(std::filesystem::path settings_folder)
        : paths(std::move(settings_folder)) {}

    Platform facilities() {
        return Platform{shell,     tray,          paths,     autostart, opener,
                        shortcuts, credentials,   clipboard, keyboard,  audio,
                        notifier,  desktop_paths, os};
    }

    FakeShell shell;
    FakeTray tray;
    FakePaths paths;
    FakeAutostart autostart;
    FakeOpener opener;
    FakeGlobalShortcuts shortcuts;
    FakeCredentialStore credentials;
    FakeClipboard clipboard;
    FakeKeyboard keyboard;
    FakeAudioSystem audio;
    FakeNotifier notifier;
    // An X11 session's unless a test tells otherwise before composing.
    domain::DesktopPaths desktop_paths;
    // A Linux build's, unless a test tells otherwise before composing.
    std::string_view os = "linux";
};

} // namespace voxlet::platform
