#pragma once

#include "domain/dictation_snapshot.h"

#include <string_view>

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

// True when the snapshot is a delivered result that waits for the user to copy or close it.
bool manual_copy_pending(const DictationSnapshot& snapshot);

// The main window's title for a snapshot's phase.
std::string_view window_title_for(const DictationSnapshot& snapshot);

// True for the phases the overlay shows.
bool overlay_shows(const DictationSnapshot& snapshot);

// Stores the snapshot (and a "success" one as the last result), sends `dictation-state` to every
// window, sets the main window's title and shows, places or hides the overlay. Callable from any
// thread; window work is posted to the user-interface thread.
void publish_snapshot(app::App& app, const DictationSnapshot& snapshot);

// Sets the active dictation's stop flag, its cancelled flag for a cancel, and also its
// program-ending flag when the program quits; nothing without an active dictation.
enum class StopKind { Stop, Cancel, CancelForExit };
void stop_active_dictation(app::App& app, StopKind kind);

} // namespace voxlet::dictation
