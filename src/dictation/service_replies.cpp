/*
 * Turns the service's JSON replies into typed values without trusting their shape. A new dictation
 * is refused unless its id is well formed, whereas a result is read leniently: members that are
 * missing or not text stay absent, and judging them is left to the callers.
 */
#include "dictation/service_replies.h"

#include "dictation/allowance.h"
#include "dictation/pending_result.h"

namespace voxlet::dictation {

namespace {

std::optional<std::string> text_of_member(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

} // namespace

Result<CreatedDictation> read_created_dictation(const nlohmann::json& reply) {
    // The id goes into request paths and file contents, so only its documented form is taken.
    auto id = text_of_member(reply, "id");
    if (!id || !is_dictation_id(*id)) {
        return fail("The service returned an invalid recording session.");
    }
    // A missing stream address is no failure here; it stays absent and is dealt with when the
    // address is checked.
    return CreatedDictation{.id = std::move(*id),
                            .stream_url = text_of_member(reply, "stream_url"),
                            .stream_limit = stream_limit_bytes(reply)};
}

bool DictationResult::unfinished() const {
    // An absent state equals none of these, so it reads as finished.
    return state == "recording" || state == "queued" || state == "transcribing";
}

DictationResult read_dictation_result(const nlohmann::json& reply) {
    DictationResult result{.state = text_of_member(reply, "state"),
                           .text = text_of_member(reply, "text"),
                           .code = text_of_member(reply, "code")};
    if (reply.is_object()) {
        // Handed on whatever its JSON type; without the member the default stays.
        if (const auto billed = reply.find("billed_seconds"); billed != reply.end()) {
            result.billed_seconds = BilledSeconds(*billed);
        }
    }
    return result;
}

} // namespace voxlet::dictation
