/*
 * Derives recording limits from the service's JSON: seconds from the quota, bytes from a created
 * stream. Missing or unusable numbers fall back to the longest recording, which is also the upper
 * bound for both.
 */
#include "dictation/allowance.h"

#include <algorithm>

namespace voxlet::dictation {

namespace {

// A JSON number that is a whole number and not negative; 12.0 from the wire counts as 12.
std::optional<std::uint64_t> non_negative_integer(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>();
    }
    // Signed values are handled apart from unsigned ones, because reading a negative number as
    // unsigned would give a huge count.
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= 0) {
            return static_cast<std::uint64_t>(number);
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> member_as_count(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto found = object.find(name);
    if (found == object.end()) {
        return std::nullopt;
    }
    return non_negative_integer(*found);
}

} // namespace

// A remaining count of 0 stays 0 here, unlike in stream_limit_bytes.
std::uint64_t allowance_limit(const std::optional<nlohmann::json>& quota) {
    if (!quota) {
        return longest_recording_seconds;
    }
    const auto remaining = member_as_count(*quota, "dictation_remaining_seconds");
    return std::min(remaining.value_or(longest_recording_seconds), longest_recording_seconds);
}

std::uint64_t stream_limit_bytes(const nlohmann::json& created) {
    const auto seconds =
        member_as_count(created, "max_seconds").value_or(longest_recording_seconds);
    // Clamping before multiplying bounds the product; a stated 0 becomes one second's worth of
    // bytes.
    return std::clamp<std::uint64_t>(seconds, 1, longest_recording_seconds) * bytes_per_second;
}

} // namespace voxlet::dictation
