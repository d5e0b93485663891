/*
 * Builds one snapshot per phase through the factories and converts snapshots to JSON and back.
 * Writing picks members by phase, while reading takes every known member it finds, whatever the
 * phase. A member foreign to the phase therefore survives in the struct but is dropped when the
 * snapshot is written again.
 */
#include "dictation/dictation_snapshot.h"

#include <algorithm>
#include <array>
#include <utility>

namespace voxlet::dictation {

namespace {

// Used in both directions: to_text searches it by phase, snapshot_from_json by name. A new phase
// needs a row here and a larger array size; without the row it would be written as "idle" and its
// name refused on reading.
constexpr std::array<std::pair<DictationPhase, std::string_view>, 7> phase_names{{
    {DictationPhase::Idle, "idle"},
    {DictationPhase::Connecting, "connecting"},
    {DictationPhase::Recording, "recording"},
    {DictationPhase::Uploading, "uploading"},
    {DictationPhase::Transcribing, "transcribing"},
    {DictationPhase::Success, "success"},
    {DictationPhase::Error, "error"},
}};

// A missing member and one of another type both give an empty string, so callers cannot tell these
// apart from a member that is really empty.
std::string text_member(const nlohmann::json& value, std::string_view name) {
    const auto member = value.find(name);
    return member != value.end() && member->is_string() ? member->get<std::string>()
                                                        : std::string();
}

} // namespace

nlohmann::json BilledSeconds::value() const {
    // The text was written by dump(), so it always parses.
    return nlohmann::json::parse(m_text);
}

DictationSnapshot DictationSnapshot::idle(std::optional<std::string> message) {
    return {.phase = DictationPhase::Idle, .message = std::move(message)};
}

DictationSnapshot DictationSnapshot::connecting(std::string request_id) {
    return {.phase = DictationPhase::Connecting, .request_id = std::move(request_id)};
}

DictationSnapshot DictationSnapshot::recording(std::uint64_t max_seconds, std::string request_id) {
    return {.phase = DictationPhase::Recording,
            .request_id = std::move(request_id),
            .max_seconds = max_seconds};
}

DictationSnapshot DictationSnapshot::uploading() {
    return {.phase = DictationPhase::Uploading};
}

DictationSnapshot DictationSnapshot::transcribing(std::string id) {
    return {.phase = DictationPhase::Transcribing, .id = std::move(id)};
}

DictationSnapshot DictationSnapshot::success(std::string id, std::string text,
                                             output::DeliveryResult delivery,
                                             BilledSeconds billed_seconds) {
    return {.phase = DictationPhase::Success,
            .id = std::move(id),
            .text = std::move(text),
            .delivery = delivery,
            .billed_seconds = std::move(billed_seconds)};
}

DictationSnapshot DictationSnapshot::error(std::string message) {
    return {.phase = DictationPhase::Error, .message = std::move(message)};
}

std::string_view to_text(DictationPhase phase) {
    for (const auto& [candidate, name] : phase_names) {
        if (candidate == phase) {
            return name;
        }
    }
    // Reached only by a phase value that has no row in the table.
    return "idle";
}

// The phase name is written first, then the switch adds that phase's members. There is no default
// case, so a phase without one would go out with its name alone.
nlohmann::json to_json(const DictationSnapshot& snapshot) {
    nlohmann::json out{{"phase", to_text(snapshot.phase)}};
    switch (snapshot.phase) {
    case DictationPhase::Connecting:
        out["request_id"] = snapshot.request_id;
        break;
    case DictationPhase::Recording:
        out["max_seconds"] = snapshot.max_seconds;
        out["request_id"] = snapshot.request_id;
        break;
    case DictationPhase::Transcribing:
        out["id"] = snapshot.id;
        break;
    case DictationPhase::Success:
        out["text"] = snapshot.text;
        out["delivery"] = snapshot.delivery.to_json();
        // Parsed back into a value, so a stored 12.5 goes out as a number and not as a string. A
        // snapshot that was given no value writes an explicit null.
        out["billed_seconds"] = snapshot.billed_seconds.value();
        out["id"] = snapshot.id;
        break;
    case DictationPhase::Idle:
    case DictationPhase::Error:
        // Without a message the member is left out, not set to null: plain idle is
        // {"phase":"idle"}.
        if (snapshot.message) {
            out["message"] = *snapshot.message;
        }
        break;
    case DictationPhase::Uploading:
        break;
    }
    return out;
}

Result<DictationSnapshot> snapshot_from_json(const nlohmann::json& value) {
    // Anything but an object gives an empty phase text, which matches no row and is refused below,
    // so the later lookups run on objects only.
    const auto phase_text = value.is_object() ? text_member(value, "phase") : std::string();
    const auto* known = std::find_if(phase_names.begin(), phase_names.end(),
                                     [&](const auto& entry) { return entry.second == phase_text; });
    if (known == phase_names.end()) {
        return fail("The snapshot needs a known phase.");
    }
    DictationSnapshot snapshot{.phase = known->first,
                               .request_id = text_member(value, "request_id"),
                               .id = text_member(value, "id"),
                               .text = text_member(value, "text")};
    // The sign is checked before the conversion because -1 read as unsigned would become a huge
    // limit. Negative, fractional or non-numeric values, 30.0 included, are ignored and leave the
    // limit at 0.
    if (const auto max = value.find("max_seconds");
        max != value.end() && max->is_number_integer() && *max >= 0) {
        snapshot.max_seconds = max->get<std::uint64_t>();
    }
    if (const auto delivery = value.find("delivery");
        delivery != value.end() && delivery->is_object()) {
        // Only the JSON value true counts as set.
        snapshot.delivery.inserted = delivery->value("inserted", nlohmann::json()) == true;
        snapshot.delivery.copied = delivery->value("copied", nlohmann::json()) == true;
        // Stricter than the other members: when a message is present it must be a known name, so
        // null or a number fails the whole snapshot. An absent one keeps the default.
        if (const auto message = delivery->find("message"); message != delivery->end()) {
            const auto named = message->is_string()
                                   ? output::delivery_message_from_text(message->get<std::string>())
                                   : std::nullopt;
            if (!named) {
                return fail("The snapshot's delivery needs a known message.");
            }
            snapshot.delivery.message = *named;
        }
    }
    // Any JSON type is accepted, and an explicit null compares equal to an absent member.
    if (const auto billed = value.find("billed_seconds"); billed != value.end()) {
        snapshot.billed_seconds = BilledSeconds(*billed);
    }
    if (const auto message = value.find("message");
        message != value.end() && message->is_string()) {
        snapshot.message = message->get<std::string>();
    }
    return snapshot;
}

} // namespace voxlet::dictation
