#pragma once

#include "base/guarded.h"

#include <atomic>
#include <optional>
#include <string_view>

namespace voxlet::permissions {

// What the last microphone test or capture showed; unknown until one ran since the microphone
// setting last changed.
enum class MicrophoneAccess { Unknown, Granted, Unavailable };

// The page's word for the microphone's state.
std::string_view to_string(MicrophoneAccess access);

// The permissions as the page is told them. Insertion and the clipboard need no permission on
// this desktop, so only the microphone and a running check vary.
struct PermissionSnapshot {
    MicrophoneAccess microphone = MicrophoneAccess::Unknown;
    bool requesting = false;

    bool operator==(const PermissionSnapshot&) const = default;
};

// The permissions feature's state. Each member has its own lock or is atomic.
struct PermissionsState {
    Guarded<MicrophoneAccess> microphone{MicrophoneAccess::Unknown};
    // What the page was last told, so a usage event reports only a change.
    Guarded<std::optional<PermissionSnapshot>> last_published;
    std::atomic<bool> check_running{false};
};

} // namespace voxlet::permissions
