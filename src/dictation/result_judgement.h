#pragma once

#include "base/result.h"
#include "dictation/service_replies.h"

#include <string>

namespace voxlet::dictation {

// Judges a result from the stream or the dictation resource: the transcript of a complete result
// with text, else the sentence for the user.
Result<std::string> judge_result(const DictationResult& result);

} // namespace voxlet::dictation
