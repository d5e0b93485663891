#pragma once

#include "base/result.h"
#include "domain/delivery_result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace voxlet::dictation {

// The service's `billed_seconds` for a result, which the windows are given exactly as the service
// sent it (the service may send any JSON value; null when the result has none). Kept as the
// value's JSON text: nothing in the client reads it.
class BilledSeconds {
public:
    BilledSeconds() = default;
    explicit BilledSeconds(const nlohmann::json& value) : m_text(value.dump()) {}

    // The value as the service sent it.
    [[nodiscard]] nlohmann::json value() const;

    bool operator==(const BilledSeconds&) const = default;

private:
    std::string m_text = "null";
};

enum class DictationPhase { Idle, Connecting, Recording, Uploading, Transcribing, Success, Error };

// What the dictation is doing now, as the windows are told. Which members mean anything depends
// on the phase; the factories below make each phase's snapshot, and `to_json` writes only that
// phase's members.
struct DictationSnapshot {
    DictationPhase phase = DictationPhase::Idle;
    std::string request_id;             // connecting, recording: the active dictation's request id
    std::uint64_t max_seconds = 0;      // recording: the recording limit in whole seconds
    std::string id;                     // transcribing, success: the service's dictation id
    std::string text;                   // success: the transcript
    output::DeliveryResult delivery;    // success
    BilledSeconds billed_seconds;       // success: the service's result's, unchanged
    std::optional<std::string> message; // error; idle only with the "hold longer" hint

    static DictationSnapshot idle(std::optional<std::string> message = std::nullopt);
    static DictationSnapshot connecting(std::string request_id);
    static DictationSnapshot recording(std::uint64_t max_seconds, std::string request_id);
    static DictationSnapshot uploading();
    static DictationSnapshot transcribing(std::string id);
    static DictationSnapshot success(std::string id, std::string text,
                                     output::DeliveryResult delivery, BilledSeconds billed_seconds);
    static DictationSnapshot error(std::string message);

    bool operator==(const DictationSnapshot&) const = default;
};

// The phase as the windows spell it: "idle", "connecting", ...
std::string_view to_text(DictationPhase phase);

// The snapshot as the `dictation-state` event and `get_state` carry it: `phase` and the members
// of that phase.
nlohmann::json to_json(const DictationSnapshot& snapshot);

// Reads a snapshot from that JSON form (development automation only); unknown members are
// ignored, a missing or unknown phase is refused.
Result<DictationSnapshot> snapshot_from_json(const nlohmann::json& value);

} // namespace voxlet::dictation
