#pragma once

#include "base/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace voxlet::platform {

enum class SampleFormat { I16, U16, F32, Other };

struct StreamConfig {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    SampleFormat format = SampleFormat::Other;
};

struct AudioDevice {
    std::string id;   // the system's name for the device
    std::string name; // the friendly name shown to the user and stored in settings
};

// Interleaved samples of one callback, in the stream's sample format.
struct AudioBuffer {
    SampleFormat format = SampleFormat::Other;
    std::span<const std::byte> bytes;
};

// A running stream; dropping it stops it.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual Status start() = 0;
};

using AudioDataCallback = std::function<void(const AudioBuffer&)>;
using AudioErrorCallback = std::function<void(const std::string& what)>;
// Fills the interleaved buffer with samples of the stream's format; returns false at the end.
using AudioFillCallback = std::function<bool(std::span<std::byte>)>;

// Audio devices, capture and playback. Data and error callbacks run on the audio library's own
// thread and must never block.
class AudioSystem {
public:
    virtual ~AudioSystem() = default;
    virtual Result<std::vector<AudioDevice>> input_devices() = 0;
    virtual std::optional<AudioDevice> default_input_device() = 0;
    virtual std::optional<AudioDevice> default_output_device() = 0;
    virtual Result<StreamConfig> default_input_config(const AudioDevice& device) = 0;
    virtual Result<StreamConfig> default_output_config(const AudioDevice& device) = 0;
    virtual Result<std::unique_ptr<AudioStream>> open_input(const AudioDevice& device,
                                                            const StreamConfig& config,
                                                            AudioDataCallback on_data,
                                                            AudioErrorCallback on_error) = 0;
    virtual Result<std::unique_ptr<AudioStream>> open_output(const AudioDevice& device,
                                                             const StreamConfig& config,
                                                             AudioFillCallback on_fill,
                                                             AudioErrorCallback on_error) = 0;
};

} // namespace voxlet::platform
