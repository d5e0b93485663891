/*
 * Finds the input device to record from, lists the names a user can choose and tells which sample
 * formats can be handled.
 */
#include "audio/devices.h"

namespace voxlet::audio {

std::optional<platform::AudioDevice> select_input_device(platform::AudioSystem& audio,
                                                         const std::string& microphone) {
    if (microphone.empty()) {
        return audio.default_input_device();
    }
    auto devices = audio.input_devices();
    if (!devices) {
        // A failed listing looks the same to the caller as a name that matches no device.
        return std::nullopt;
    }
    for (auto& device : *devices) {
        if (device.name == microphone) {
            return std::move(device);
        }
    }
    return std::nullopt;
}

std::vector<std::string> list_microphones(platform::AudioSystem& audio) {
    std::vector<std::string> names;
    if (auto devices = audio.input_devices()) {
        for (auto& device : *devices) {
            names.push_back(std::move(device.name));
        }
    }
    return names;
}

bool is_supported_format(platform::SampleFormat format) {
    using enum platform::SampleFormat;
    // Cue playback relies on this too: `render_cue` writes anything other than F32 and I16 as U16.
    return format == I16 || format == U16 || format == F32;
}

} // namespace voxlet::audio
