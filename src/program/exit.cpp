#include "program/exit.h"

#include "app/app.h"
#include "dictation/stop_active_dictation.h"

#include <cstdlib>

namespace voxlet::program {

void request_exit(Application& application) {
    dictation::stop_active_dictation(application.dictation, dictation::StopKind::CancelForExit);
    if (!application.app.shell().request_exit(0)) {
        std::_Exit(0);
    }
}

void finish_exit(Application& application) {
    const auto active = application.dictation.active.get();
    dictation::stop_active_dictation(application.dictation, dictation::StopKind::CancelForExit);
    // The cancellation deletes the dictation on the service and forgets it as pending, as a
    // cancel does while the program runs; a service that does not answer in time leaves it
    // pending for the next start instead of holding up the exit.
    if (active) {
        (void)active->released.wait_for(application.app.timings().exit_cleanup);
    }
    application.capture_source->join_runs();
}

} // namespace voxlet::program
