#pragma once

#include "base/result.h"

#include <nlohmann/json.hpp>

#include <string>

namespace voxlet::dictation {

// Judges a result object from the stream or the dictation resource: the transcript of a complete
// result with text, else the sentence for the user.
Result<std::string> judge_result(const nlohmann::json& result);

// `billed_seconds` of a result unchanged, null when it has none.
nlohmann::json billed_seconds_of(const nlohmann::json& result);

} // namespace voxlet::dictation
