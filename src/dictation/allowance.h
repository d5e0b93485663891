#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace voxlet::dictation {

// Upload audio: 32,000 bytes make one second.
inline constexpr std::uint64_t bytes_per_second = 32000;
// No recording is longer than this, whatever the allowance or the service says.
inline constexpr std::uint64_t longest_recording_seconds = 120;

// The seconds a new dictation may record: the quota's `dictation_remaining_seconds` when it is a
// non-negative integer, at most 120; 120 when the quota or the member is missing or unusable.
std::uint64_t allowance_limit(const std::optional<nlohmann::json>& quota);

// The bytes the stream may carry: the create-dictation response's `max_seconds` clamped to 1..120,
// or 120 seconds when the member is missing or not a non-negative integer.
std::uint64_t stream_limit_bytes(const nlohmann::json& created);

} // namespace voxlet::dictation
