#pragma once

#include <cstdint>
#include <vector>

namespace voxlet::audio {

// One sample of upload audio from a float sample: clamped to −1..1 and scaled by 32767, so 1.0
// gives 32767, −1.0 gives −32767 and −32768 is never produced.
std::int16_t quantize_sample(float value);

// Linear interpolation from the device's rate to 16,000 Hz, one mono sample at a time, without a
// low-pass filter. Output sample k lies at input position k × (source rate / 16,000).
class Resampler {
public:
    explicit Resampler(std::uint32_t source_rate);

    // Appends the output samples that `sample` completes (zero or more) to `out` as 16-bit
    // little-endian bytes.
    void push(float sample, std::vector<std::uint8_t>& out);

private:
    double m_step;
    double m_next_position = 0.0;
    std::uint64_t m_consumed = 0;
    float m_previous = 0.0f;
};

} // namespace voxlet::audio
