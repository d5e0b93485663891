/*
 * Reads a service result defensively, turning it into either a transcript or a sentence for the
 * user, and picks out its billed seconds.
 */
#include "dictation/result_judgement.h"

namespace voxlet::dictation {

namespace {

// A non-object, a missing member and a member of another type all give an empty string, so callers
// need no type checks.
std::string string_member(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

Result<std::string> judge_result(const nlohmann::json& result) {
    if (string_member(result, "state") == "complete") {
        // A complete result without usable text, such as {"state":"complete"}, is reported as
        // expired.
        auto text = string_member(result, "text");
        if (text.empty()) {
            return fail("The result has expired. Start a new dictation.");
        }
        return Result<std::string>(boost::system::in_place_value, std::move(text));
    }
    // Unknown or missing codes fall through to the general sentence.
    const auto code = string_member(result, "code");
    if (code == "quota_exceeded") {
        return fail("Your audio allowance is used up. Upgrade or wait until it resets.");
    }
    if (code == "no_speech") {
        return fail("No speech was detected. Try speaking closer to your microphone. No audio time "
                    "was used.");
    }
    return fail("This dictation could not finish. No audio time was used. Please try again.");
}

nlohmann::json billed_seconds_of(const nlohmann::json& result) {
    if (result.is_object()) {
        // The value's type is not checked here.
        if (const auto found = result.find("billed_seconds"); found != result.end()) {
            return *found;
        }
    }
    return nullptr;
}

} // namespace voxlet::dictation
