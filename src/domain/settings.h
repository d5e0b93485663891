#pragma once

#include <string>

namespace voxlet::settings {

// How the shortcut drives a recording: held down, or pressed once to start and again to stop.
// `Unsupported` stands for a value read from outside that names no mode; validation refuses it.
enum class Mode { Hold, Toggle, Unsupported };

// Where a transcript goes: typed into the target window, put on the clipboard, held in the
// overlay for a manual copy, or typed and copied. `Unsupported` as for `Mode`.
enum class Output { Insert, Clipboard, Manual, Both, Unsupported };

// The user's settings. Member order is the order of the settings file.
struct Settings {
    std::string shortcut = "Control+Alt+Space";
    Mode mode = Mode::Hold;
    Output output = Output::Insert;
    std::string language = "auto";
    bool sounds = true;
    bool autostart = false;
    std::string microphone; // empty: the system's default input device
    std::string ui_language = "auto";
    bool wayland_shortcut_enabled = false;

    bool operator==(const Settings&) const = default;
};

} // namespace voxlet::settings
