#pragma once

#include "dictation/dictation_snapshot.h"

#include <string_view>

namespace voxlet::dictation {

// True when the snapshot is a delivered result that waits for the user to copy or close it.
bool manual_copy_pending(const DictationSnapshot& snapshot);

// The main window's title for a snapshot's phase.
std::string_view window_title_for(const DictationSnapshot& snapshot);

// True for the phases the overlay shows.
bool overlay_shows(const DictationSnapshot& snapshot);

} // namespace voxlet::dictation
