#pragma once

#include "dictation/dictation_state.h"
#include "settings/settings_state.h"

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

// Stores the snapshot in `dictation` (and a "success" one as the last result), sends
// `dictation-state` to every window, sets the main window's title and shows, places or hides the
// overlay. Callable from any thread; window work is posted to the user-interface thread. A failure
// is also told in a notification in the interface language of `settings`.
void publish_snapshot(app::App& app, const settings::SettingsState& settings,
                      DictationState& dictation, const DictationSnapshot& snapshot);

} // namespace voxlet::dictation
