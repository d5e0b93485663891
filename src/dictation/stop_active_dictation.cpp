/*
 * Signals the active dictation by raising its flags inside the state's `with` callback; none is
 * lowered here.
 */
#include "dictation/stop_active_dictation.h"

namespace voxlet::dictation {

void stop_active_dictation(DictationState& dictation, StopKind kind) {
    dictation.active.with([&](auto& active) {
        if (!active) {
            return;
        }
        active->stop->store(true);
        if (kind == StopKind::CancelForExit) {
            active->program_ending.store(true);
        }
        // CancelForExit passes here too, so it raises all three.
        if (kind != StopKind::Stop) {
            active->cancelled.store(true);
        }
    });
}

} // namespace voxlet::dictation
