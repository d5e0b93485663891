#pragma once

#include "platform/audio.h"

#include <optional>
#include <string>
#include <vector>

namespace voxlet::audio {

// The device for the `microphone` setting: the system default input when it is empty, otherwise
// the first input device whose friendly name equals it byte for byte. A named microphone that is
// missing gives none, never the default device, so audio is not recorded from a device the user
// did not choose.
std::optional<platform::AudioDevice> select_input_device(platform::AudioSystem& audio,
                                                         const std::string& microphone);

// The friendly names of all input devices in enumeration order, duplicates kept; empty when the
// devices cannot be listed.
std::vector<std::string> list_microphones(platform::AudioSystem& audio);

// Whether the capture path can convert samples of `format`.
bool is_supported_format(platform::SampleFormat format);

} // namespace voxlet::audio
