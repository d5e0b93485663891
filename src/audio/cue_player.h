#pragma once

#include "platform/audio.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>

namespace voxlet::audio {

// The start cue rises (660 Hz then 880 Hz), the stop cue falls (880 Hz then 660 Hz).
enum class Cue { Start, Stop };

inline constexpr std::chrono::milliseconds cue_hold{165}; // how long a cue's stream is kept
inline constexpr std::size_t cue_queue_capacity = 4;

// The cue's value at `seconds` from its start: two 75 ms tones at amplitude 0.12, each with an
// 8 ms linear rise and a 25 ms linear fall, the phase running on across both; silence after 150 ms.
float cue_value(Cue cue, double seconds);

// Fills `out` with whole interleaved frames of the cue in the stream's sample format, the first
// being frame `first_frame` of the cue; returns the number of frames written. Every channel gets
// the same value.
std::uint64_t render_cue(Cue cue, const platform::StreamConfig& config, std::uint64_t first_frame,
                         std::span<std::byte> out);

// Plays cues one after another on the default output device from a background thread started on
// first use. A failure to play is never reported: a cue is a courtesy, not part of the recording.
class CuePlayer {
public:
    CuePlayer() = default;
    ~CuePlayer();
    CuePlayer(const CuePlayer&) = delete;
    CuePlayer& operator=(const CuePlayer&) = delete;

    // Queues `cue` without waiting; dropped when 4 cues are already waiting. `audio` must outlive
    // the player.
    void play(platform::AudioSystem& audio, Cue cue);

private:
    struct Request {
        platform::AudioSystem* audio;
        Cue cue;
    };
    void run();
    void play_now(const Request& request);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Request> m_pending;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace voxlet::audio
