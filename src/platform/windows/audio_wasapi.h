#pragma once

#include "platform/audio.h"

namespace voxlet::platform {

// Audio devices and streams over WASAPI in shared mode. Each stream has a thread of its own that
// waits on the audio engine's event and runs the stream's callbacks; dropping the stream ends the
// thread. The device id is the endpoint's id, the name its friendly name. COM is made ready on
// every thread that calls in, as a multithreaded apartment where the thread has none yet.
class WasapiAudioSystem final : public AudioSystem {
public:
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
};

} // namespace voxlet::platform
