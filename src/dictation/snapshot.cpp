/*
 * Answers display questions purely from the snapshot passed in; no state is kept between calls.
 */
#include "dictation/snapshot.h"

namespace voxlet::dictation {

bool manual_copy_pending(const DictationSnapshot& snapshot) {
    // An empty text or one already copied leaves nothing to wait for, so either gives false even
    // in Success.
    return snapshot.phase == DictationPhase::Success &&
           snapshot.delivery.message == output::DeliveryMessage::ManualCopy &&
           !snapshot.delivery.copied && !snapshot.text.empty();
}

std::string_view window_title_for(const DictationSnapshot& snapshot) {
    switch (snapshot.phase) {
    case DictationPhase::Recording:
        return "Voxlet \u00b7 Recording";
    case DictationPhase::Uploading:
        return "Voxlet \u00b7 Sending dictation";
    case DictationPhase::Transcribing:
        return "Voxlet \u00b7 Transcribing";
    // Idle, Success and any further phase get the plain name.
    default:
        return "Voxlet";
    }
}

bool overlay_shows(const DictationSnapshot& snapshot) {
    return snapshot.phase != DictationPhase::Idle;
}

} // namespace voxlet::dictation
