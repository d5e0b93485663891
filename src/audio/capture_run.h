#pragma once

#include "audio/capture_event.h"
#include "audio/cue_player.h"
#include "platform/audio.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace voxlet::app {
class App;
}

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
void run_capture(platform::AudioSystem& audio, CuePlayer& cues, CaptureRequest request);

// Starts `run_capture` on a new thread of its own with the application's audio system and cue
// player; the thread is never joined and ends after the stop flag is set.
void start_capture(app::App& app, CaptureRequest request);

} // namespace voxlet::audio
