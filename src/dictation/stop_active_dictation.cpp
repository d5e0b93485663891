#include "dictation/stop_active_dictation.h"

#include "app/app.h"

namespace voxlet::dictation {

void stop_active_dictation(app::App& app, StopKind kind) {
    app.state().active_dictation.with([&](auto& active) {
        if (!active) {
            return;
        }
        active->stop->store(true);
        if (kind == StopKind::CancelForExit) {
            active->program_ending.store(true);
        }
        if (kind != StopKind::Stop) {
            active->cancelled.store(true);
        }
    });
}

} // namespace voxlet::dictation
