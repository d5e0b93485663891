#pragma once

#include "base/completion.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace voxlet::dictation {

// The running dictation, shared by the entry operations, the session task and the capture run.
struct ActiveDictation {
    std::string request_id; // a version 4 UUID
    std::chrono::steady_clock::time_point started_at;
    // Set by stop and cancel; the capture run watches the same flag.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> cancelled{false};
    // Set just before the end of audio is sent; from then on the service may bill the audio.
    std::atomic<bool> finishing{false};
    // Set with the cancel when the program is ending: a dictation the service could not be told
    // about stays pending, so its audio can still be recovered or discarded after the next start.
    std::atomic<bool> program_ending{false};
    // Completed once the session has done its clean-up and given up the dictation slot; the exit
    // waits for it, so the cancellation reaches the service before the process goes.
    Completion released;
};

} // namespace voxlet::dictation
