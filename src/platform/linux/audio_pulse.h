#pragma once

#include "platform/audio.h"
#include "platform/linux/pulse_handles.h"

#include <chrono>
#include <memory>

namespace voxlet::platform {

// Audio devices and streams over a PulseAudio server (or PipeWire's PulseAudio server), driven by
// libpulse's threaded main loop; stream callbacks run on that loop's thread. The connection is made
// on first use and made again after the server went away, so the program starts without a sound
// server and recovers when one appears. Streams must be dropped before the system.
class PulseAudioSystem final : public AudioSystem {
public:
    static Result<std::unique_ptr<PulseAudioSystem>> create();
    ~PulseAudioSystem() override;
    PulseAudioSystem(const PulseAudioSystem&) = delete;
    PulseAudioSystem& operator=(const PulseAudioSystem&) = delete;

    Result<std::vector<AudioDevice>> input_devices() override;
    std::optional<AudioDevice> default_input_device() override;
    std::optional<AudioDevice> default_output_device() override;
    Result<StreamConfig> default_input_config(const AudioDevice& device) override;
    Result<StreamConfig> default_output_config(const AudioDevice& device) override;
    Result<std::unique_ptr<AudioStream>> open_input(const AudioDevice& device,
                                                    const StreamConfig& config,
                                                    AudioDataCallback on_data,
                                                    AudioErrorCallback on_error) override;
    Result<std::unique_ptr<AudioStream>> open_output(const AudioDevice& device,
                                                     const StreamConfig& config,
                                                     AudioFillCallback on_fill,
                                                     AudioErrorCallback on_error) override;

private:
    explicit PulseAudioSystem(pulse::MainloopHandle mainloop);

    // A connected context, connecting (again) when there is none; null when the server cannot be
    // reached. The main loop must be locked.
    pulse::ContextHandle ready_context();
    std::optional<std::string> default_device_name(bool input);

    pulse::MainloopHandle m_mainloop;
    pulse::ContextHandle m_context;
};

} // namespace voxlet::platform
