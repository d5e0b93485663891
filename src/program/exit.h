#pragma once

#include "program/application.h"

namespace voxlet::program {

// Cancels a running dictation and ends the event loop with status 0 (or the process at once when
// the loop cannot be reached).
void request_exit(Application& application);

// After the event loop has ended and before the runtime shuts down: cancels a running dictation,
// waits a bounded time for its session to clean up on the service, and waits for its capture run
// to end, so no capture thread outlives what it uses.
void finish_exit(Application& application);

} // namespace voxlet::program
