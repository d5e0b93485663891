#include "audio/resampler.h"

#include "audio/capture_event.h"

#include <algorithm>
#include <cmath>

namespace voxlet::audio {

std::int16_t quantize_sample(float value) {
    // Converting a NaN to an integer is undefined; it is silence.
    if (std::isnan(value)) {
        return 0;
    }
    const float scaled = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
    // The conversion truncates toward zero; the clamp only guards against rounding at the ends.
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

Resampler::Resampler(std::uint32_t source_rate)
    : m_step(static_cast<double>(source_rate) / static_cast<double>(upload_sample_rate)) {}

void Resampler::push(float sample, std::vector<std::uint8_t>& out) {
    const auto consumed = static_cast<double>(m_consumed);
    while (m_next_position <= consumed) {
        float value = sample;
        if (m_consumed > 0) {
            const auto t =
                static_cast<float>(std::clamp(m_next_position - (consumed - 1.0), 0.0, 1.0));
            value = m_previous + t * (sample - m_previous);
        }
        const auto quantized = static_cast<std::uint16_t>(quantize_sample(value));
        out.push_back(static_cast<std::uint8_t>(quantized & 0xFFu));
        out.push_back(static_cast<std::uint8_t>(quantized >> 8u));
        m_next_position += m_step;
    }
    m_previous = sample;
    ++m_consumed;
}

} // namespace voxlet::audio
