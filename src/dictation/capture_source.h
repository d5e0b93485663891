#pragma once

#include "audio/capture_run.h"
#include "base/sentence.h"
#include "platform/audio.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace voxlet::dictation {

// Where a dictation's audio comes from. `start` runs one capture on a thread of its own and
// returns at once; the run sends `CaptureEvent`s into the request's queue, ends after the stop
// flag is set and always ends with `Stopped`.
class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    virtual void start(audio::CaptureRequest request) = 0;
    // Waits until every run started so far has ended; a run ends soon after its stop flag is set.
    virtual void join_runs() = 0;
};

// The microphone, through the audio module's capture run over the platform's audio system.
// Its runs share one cue player; both are released only after every run has ended, and the
// platform's audio system must outlive the source.
class MicrophoneCaptureSource final : public CaptureSource {
public:
    explicit MicrophoneCaptureSource(platform::AudioSystem& audio) : m_audio(audio) {}
    void start(audio::CaptureRequest request) override;
    void join_runs() override { m_runs.join_all(); }

private:
    platform::AudioSystem& m_audio;
    std::shared_ptr<audio::CuePlayer> m_cues = std::make_shared<audio::CuePlayer>();
    audio::CaptureThreads m_runs; // declared last: joined before the cue player goes
};

// Audio made up at real-time pace, for tests and for running without a microphone: a tone or
// silence in chunks of `chunk_duration`. It can also fail instead of starting, fail while
// running, or produce faster than real time so that a slow reader falls behind.
class SyntheticCaptureSource final : public CaptureSource {
public:
    enum class Signal { Tone, Silence };
    struct Options {
        Signal signal = Signal::Tone;
        std::chrono::milliseconds chunk_duration{20};
        // How long the "microphone" takes to open before `Started`.
        std::chrono::milliseconds start_delay{0};
        // Sent as `Failed` instead of starting.
        std::optional<Sentence> fail_to_open;
        // Sent as `Failed` after this much audio, then the run ends as if stopped.
        std::optional<std::uint64_t> fail_after_bytes;
        std::optional<Sentence> failure;
        // Chunks per chunk duration; above 1 the source runs faster than real time.
        unsigned speed = 1;
        // The run stops by itself after this much audio, like a user releasing the shortcut.
        std::optional<std::uint64_t> stop_after_bytes;
    };

    SyntheticCaptureSource() = default;
    explicit SyntheticCaptureSource(Options options) : m_options(std::move(options)) {}
    void start(audio::CaptureRequest request) override;
    void join_runs() override { m_runs.join_all(); }

    // The first `count` bytes every tone run produces, to check what the service received.
    static std::vector<std::uint8_t> tone_bytes(std::uint64_t count);

private:
    Options m_options;
    audio::CaptureThreads m_runs;
};

} // namespace voxlet::dictation
