#pragma once

#include "base/guarded.h"
#include "domain/settings.h"

#include <filesystem>

namespace voxlet::settings {

// The settings feature's state: the settings in force and the file that keeps them.
struct SettingsState {
    // The lock is held only for copies and swaps and across the settings file write, never
    // together with another.
    Guarded<Settings> values;
    // "preferences.json" in the settings folder, set by the setup step before any task runs; the
    // pending-result file lives beside it. Empty for an application that keeps no files.
    std::filesystem::path file;
};

} // namespace voxlet::settings
