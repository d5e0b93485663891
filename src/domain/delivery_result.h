#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace voxlet::output {

// What became of a transcript beyond the two flags. A new outcome is a member here and a name in
// delivery_result.cpp's table; the compiler then points at every switch that must decide on it.
enum class DeliveryMessage {
    Ready,             // delivered as the setting asked
    FocusChanged,      // typing was wanted, but the focus was no longer where the dictation began
    InsertionFailed,   // typing was tried and failed, or refused before the first key
    PartlyInserted,    // typing failed part-way: the window holds only the text's beginning
    ClipboardFailed,   // the clipboard could not be written
    ManualCopy,        // held for the user to copy
    TypingUnavailable, // typing was wanted, but the desktop offers no way to type: on the clipboard
    Recovered,         // fetched after a restart; nothing typed or copied
    ManualClosed,      // the user closed a result held for copying
};

// The outcome's name as the windows read it: "ready", "focus_changed", ...
std::string_view to_text(DeliveryMessage message);
// The outcome with that name; none for a name that names no outcome.
std::optional<DeliveryMessage> delivery_message_from_text(std::string_view text);

// How a transcript reached the user.
struct DeliveryResult {
    bool inserted = false; // only for a text that arrived whole
    bool copied = false;
    DeliveryMessage message = DeliveryMessage::Ready;

    bool operator==(const DeliveryResult&) const = default;

    [[nodiscard]] nlohmann::json to_json() const {
        return {{"inserted", inserted}, {"copied", copied}, {"message", to_text(message)}};
    }
};

} // namespace voxlet::output
