#pragma once

#include "audio/capture_event.h"
#include "audio/capture_threads.h"
#include "audio/cue_player.h"
#include "platform/audio.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace voxlet::audio {

// What a dictation session gives its capture run.
struct CaptureRequest {
    std::string microphone; // the `microphone` setting; empty means the system default input
    // Shared with the session: the session sets it to end the run; the run's callback sets it
    // itself when the queue overflows.
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<CaptureQueue> events; // the sending end; the session receives
    bool cues = false;                    // the `sounds` setting: play the start and stop cues
};

// How often the capture thread looks at the stop flag.
inline constexpr std::chrono::milliseconds stop_poll_interval{10};

// One capture run, on the calling thread, from opening the microphone until the stop flag is set.
// Every run ends with exactly one `Stopped`; failures arrive before it as `Failed` with a sentence
// for the user. Blocks until the run ends.
void run_capture(platform::AudioSystem& audio, CuePlayer& cues, const CaptureRequest& request);

// Starts `run_capture` on a thread of `threads`. The thread shares the cue player; `audio` must
// outlive `threads`.
void start_capture(platform::AudioSystem& audio, std::shared_ptr<CuePlayer> cues,
                   CaptureThreads& threads, CaptureRequest request);

} // namespace voxlet::audio
