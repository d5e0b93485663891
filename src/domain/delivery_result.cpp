/*
 * Translates delivery outcomes to names and back by linear search through one shared table, so
 * both directions use the same pairs.
 */
#include "domain/delivery_result.h"

#include <algorithm>
#include <array>
#include <utility>

namespace voxlet::output {

namespace {

// The size must match the rows: too many fail to compile, too few leave blank pairs whose empty
// name would read back as Ready.
constexpr std::array<std::pair<DeliveryMessage, std::string_view>, 9> message_names{{
    {DeliveryMessage::Ready, "ready"},
    {DeliveryMessage::FocusChanged, "focus_changed"},
    {DeliveryMessage::InsertionFailed, "insertion_failed"},
    {DeliveryMessage::PartlyInserted, "partly_inserted"},
    {DeliveryMessage::ClipboardFailed, "clipboard_failed"},
    {DeliveryMessage::ManualCopy, "manual_copy"},
    {DeliveryMessage::TypingUnavailable, "typing_unavailable"},
    {DeliveryMessage::Recovered, "recovered"},
    {DeliveryMessage::ManualClosed, "manual_closed"},
}};

} // namespace

std::string_view to_text(DeliveryMessage message) {
    const auto* named = std::find_if(message_names.begin(), message_names.end(),
                                     [&](const auto& entry) { return entry.first == message; });
    // An outcome without a row is reported as "ready".
    return named != message_names.end() ? named->second : "ready";
}

std::optional<DeliveryMessage> delivery_message_from_text(std::string_view text) {
    // The match is exact: "manual_copy" gives ManualCopy, "Manual_Copy" gives nullopt.
    const auto* named = std::find_if(message_names.begin(), message_names.end(),
                                     [&](const auto& entry) { return entry.second == text; });
    if (named == message_names.end()) {
        return std::nullopt;
    }
    return named->first;
}

} // namespace voxlet::output
