/*
 * Moves settings between the file and the record in force, which sits behind a lock in the shared
 * state. Loading and trying out a change replace the record alone, while saving replaces it only
 * after the file was written.
 */
#include "settings/settings_state.h"

#include "settings/settings_file.h"

namespace voxlet::settings {

Result<std::filesystem::path> settings_file_path(platform::Paths& paths) {
    auto folder = paths.settings_folder();
    if (!folder) {
        return folder.error();
    }
    return *folder / settings_file_name;
}

void load_settings_state(SettingsState& state, std::filesystem::path file, bool autostart) {
    state.file = std::move(file);
    auto loaded = load_settings(state.file);
    // Overwritten before the record is published, so no reader sees the file's own value.
    loaded.autostart = autostart;
    state.values.set(std::move(loaded));
}

void put_in_force(SettingsState& state, const Settings& values) {
    state.values.set(values);
}

Status save_in_force(SettingsState& state, platform::Paths& paths, const Settings& values) {
    // The file and the stored record change together under the settings lock.
    return state.values.with([&](Settings& current) -> Status {
        // Asked of paths at each save; state.file is neither read nor updated here.
        auto path = settings_file_path(paths);
        if (!path) {
            return path.error();
        }
        if (auto written = write_settings_file(values, *path); !written) {
            return written;
        }
        current = values;
        return {};
    });
}

} // namespace voxlet::settings
