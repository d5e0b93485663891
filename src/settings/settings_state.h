#pragma once

#include "base/guarded.h"
#include "base/result.h"
#include "domain/settings.h"
#include "platform/paths.h"

#include <filesystem>

namespace voxlet::settings {

// The settings feature's state: the settings in force and the file that keeps them. Other
// features read it; only the functions below change it.
struct SettingsState {
    // The lock is held only for copies and swaps and across the settings file write, never
    // together with another.
    Guarded<Settings> values;
    // "preferences.json" in the settings folder, set when the program is composed before any
    // task runs; the pending-result file lives beside it. Empty for an application that keeps no
    // files.
    std::filesystem::path file;
};

// Where the settings file is: "preferences.json" in the settings folder `paths` names, or the
// sentence when it names none. The one place that works the path out.
Result<std::filesystem::path> settings_file_path(platform::Paths& paths);

// Puts in force the settings file at `file` (defaults when it is missing or broken; the file is
// not rewritten) and keeps its path; whether the program starts at login is `autostart`, never
// the file's word.
void load_settings_state(SettingsState& state, std::filesystem::path file, bool autostart);

// Puts `values` in force without writing the file: a change that is still being tried.
void put_in_force(SettingsState& state, const Settings& values);

// Writes `values` to the settings file in the folder `paths` names now and puts them in force,
// both under the settings lock; nothing changes when the file cannot be written.
Status save_in_force(SettingsState& state, platform::Paths& paths, const Settings& values);

} // namespace voxlet::settings
