/*
 * Reduces messages to fixed codes for usage events, so the text of a message is not passed on. The
 * returned views point at string literals and stay valid for the whole run.
 */
#include "telemetry/failure_codes.h"

#include <array>
#include <utility>

namespace voxlet::telemetry {

// Order matters when several words occur: "Microphone access cancelled" gives "cancelled".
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
    // Lowers ASCII letters alone, independent of the locale. The words in the rules must therefore
    // be lower case to match.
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

// Insertion takes precedence, so a text both inserted and copied counts as "inserted".
DeliveryOutcome delivery_outcome(bool inserted, bool copied, std::string_view message) {
    const std::string_view status = inserted ? "inserted" : copied ? "copied" : "ready_to_copy";
    static constexpr std::array<std::string_view, 3> reported{"focus_changed", "insertion_failed",
                                                              "clipboard_failed"};
    for (const auto code : reported) {
        if (message == code) {
            // Returns the table's entry, not message, whose storage belongs to the caller and may
            // end before the outcome does. The comparison is for the whole message, not a part of
            // it.
            return {status, code};
        }
    }
    return {status, "none"};
}

} // namespace voxlet::telemetry
