/*
 * Maps each microphone state to a fixed word; Unknown and out-of-range values share the last
 * return.
 */
#include "permissions/permissions_state.h"

namespace voxlet::permissions {

std::string_view to_string(MicrophoneAccess access) {
    switch (access) {
    case MicrophoneAccess::Granted:
        return "granted";
    case MicrophoneAccess::Unavailable:
        return "unavailable";
    case MicrophoneAccess::Unknown:
        break;
    }
    return "unknown";
}

} // namespace voxlet::permissions
