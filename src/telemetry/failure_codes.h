#pragma once

#include "domain/delivery_result.h"

#include <string>
#include <string_view>

namespace voxlet::telemetry {

// The `code` of a `dictation_client_failed` event for the failure sentence the user saw:
// "cancelled", "microphone_unavailable", "quota_exceeded", "network_error" or "dictation_failed".
std::string_view classify_failure(std::string_view message);

// `status` and `code` of a `dictation_delivered` event.
struct DeliveryOutcome {
    std::string_view status; // "inserted", "copied" or "ready_to_copy"
    std::string_view code;   // "focus_changed", "insertion_failed", "clipboard_failed" or "none"
    bool operator==(const DeliveryOutcome&) const = default;
};

// The event's outcome of a delivery: the status from its flags, the code from its message.
DeliveryOutcome delivery_outcome(const output::DeliveryResult& delivery);

} // namespace voxlet::telemetry
