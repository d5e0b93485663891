#pragma once

#include "dictation/dictation_snapshot.h"

#include <nlohmann/json.hpp>

namespace voxlet::testing {

// Tests write snapshots in the JSON form the windows receive.
inline dictation::DictationSnapshot snapshot(const nlohmann::json& value) {
    return dictation::snapshot_from_json(value).value();
}

inline nlohmann::json as_json(const dictation::DictationSnapshot& value) {
    return dictation::to_json(value);
}

inline nlohmann::json as_json(const std::optional<dictation::DictationSnapshot>& value) {
    return value ? dictation::to_json(*value) : nlohmann::json(nullptr);
}

} // namespace voxlet::testing
