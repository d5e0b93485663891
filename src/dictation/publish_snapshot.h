#pragma once

#include "domain/dictation_snapshot.h"

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

// Stores the snapshot (and a "success" one as the last result), sends `dictation-state` to every
// window, sets the main window's title and shows, places or hides the overlay. Callable from any
// thread; window work is posted to the user-interface thread.
void publish_snapshot(app::App& app, const DictationSnapshot& snapshot);

} // namespace voxlet::dictation
