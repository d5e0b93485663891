/*
 * Condenses failure sentences and delivery results into short codes for usage events. A sentence
 * is searched for fixed phrases; a delivery takes its status from two flags and its code from its
 * message, each independent of the other.
 */
#include "telemetry/failure_codes.h"

#include <array>
#include <utility>

namespace voxlet::telemetry {

// Rule order matters when several phrases occur: "Microphone connection lost" matches both
// "microphone" and "connection" and gives "microphone_unavailable", the earlier rule. The result
// views a string literal, so it stays valid after the call.
std::string_view classify_failure(std::string_view message) {
    // The first rule whose words appear in the message decides.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> rules{{
        {"cancel", "cancelled"},
        {"microphone", "microphone_unavailable"},
        {"input device", "microphone_unavailable"},
        {"allowance", "quota_exceeded"},
        {"quota", "quota_exceeded"},
        {"connection", "network_error"},
        {"reach voxlet", "network_error"},
    }};
    // The phrases are lower case, so a copy of the message is folded to match. Only A to Z change;
    // the bytes of other UTF-8 letters stay as they are.
    std::string lower(message);
    for (auto& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    for (const auto& [words, code] : rules) {
        if (lower.find(words) != std::string::npos) {
            return code;
        }
    }
    return "dictation_failed";
}

DeliveryOutcome delivery_outcome(const output::DeliveryResult& delivery) {
    // When both flags are set, inserted wins over copied.
    const std::string_view status = delivery.inserted ? "inserted"
                                    : delivery.copied ? "copied"
                                                      : "ready_to_copy";
    switch (delivery.message) {
    case output::DeliveryMessage::FocusChanged:
    case output::DeliveryMessage::InsertionFailed:
    case output::DeliveryMessage::ClipboardFailed:
        // The service counts these by the same names the windows read.
        return {status, output::to_text(delivery.message)};
    case output::DeliveryMessage::PartlyInserted:
        // The service knows no partial typing; for it, the typing failed.
        return {status, output::to_text(output::DeliveryMessage::InsertionFailed)};
    case output::DeliveryMessage::Ready:
    case output::DeliveryMessage::ManualCopy:
    case output::DeliveryMessage::TypingUnavailable:
    case output::DeliveryMessage::Recovered:
    case output::DeliveryMessage::ManualClosed:
        break;
    }
    return {status, "none"};
}

} // namespace voxlet::telemetry
