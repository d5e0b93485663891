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

// A stream built but not yet running; start() runs it and dropping it stops it. After the drop
// returns, none of its callbacks runs any more.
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
// thread and must never block. The error callback reports a stream that failed after it was
// built, such as a device that went away.
class AudioSystem {
public:
    virtual ~AudioSystem() = default;
    // The capture devices whose friendly name can be read, in the system's enumeration order;
    // loopbacks of outputs are not capture devices.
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
