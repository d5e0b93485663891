/*
 * Turns a result that is no longer in progress into its transcript or a sentence for the user; the
 * code is looked at only when the state is not "complete".
 */
#include "dictation/result_judgement.h"

namespace voxlet::dictation {

Result<std::string> judge_result(const DictationResult& result) {
    if (result.state == "complete") {
        auto text = result.text.value_or(std::string());
        if (text.empty()) {
            return fail("The result has expired. Start a new dictation.");
        }
        return Result<std::string>(boost::system::in_place_value, std::move(text));
    }
    const auto code = result.code.value_or(std::string());
    if (code == "quota_exceeded") {
        return fail("Your audio allowance is used up. Upgrade or wait until it resets.");
    }
    if (code == "no_speech") {
        return fail("No speech was detected. Try speaking closer to your microphone. No audio time "
                    "was used.");
    }
    // A missing or unknown code ends here, and so does a result without a state.
    return fail("This dictation could not finish. No audio time was used. Please try again.");
}

} // namespace voxlet::dictation
