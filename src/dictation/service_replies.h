#pragma once

#include "base/result.h"
#include "dictation/dictation_snapshot.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace voxlet::dictation {

// The dictation the service created for a recording.
struct CreatedDictation {
    std::string id;                        // 32 hexadecimal digits
    std::optional<std::string> stream_url; // when the reply gives it as text; checked before use
    std::uint64_t stream_limit = 0;        // the bytes the stream may carry
};

// Reads the create-dictation reply: an object whose `id` is a dictation id, else the sentence.
Result<CreatedDictation> read_created_dictation(const nlohmann::json& reply);

// A dictation's result, as the stream's "result" message and the dictation resource give it. A
// member the service did not send as text is absent.
struct DictationResult {
    std::optional<std::string> state;
    std::optional<std::string> text;
    std::optional<std::string> code;
    BilledSeconds billed_seconds;

    // True while the service is still working on it ("recording", "queued", "transcribing").
    [[nodiscard]] bool unfinished() const;
};

// Reads a result object; anything else reads as a result without members.
DictationResult read_dictation_result(const nlohmann::json& reply);

} // namespace voxlet::dictation
