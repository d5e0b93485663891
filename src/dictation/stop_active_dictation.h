#pragma once

#include "dictation/dictation_state.h"

namespace voxlet::dictation {

// Sets the active dictation's stop flag, its cancelled flag for a cancel, and also its
// program-ending flag when the program quits; nothing without an active dictation.
enum class StopKind { Stop, Cancel, CancelForExit };
void stop_active_dictation(DictationState& dictation, StopKind kind);

} // namespace voxlet::dictation
