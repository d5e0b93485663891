/*
 * Keeps dictations in memory, in a map by id for lookup and a list of ids for creation order. The
 * two must hold the same ids: create and clear change both together, and in_order would throw on
 * an id missing from the map. The JSON functions build on each other, so a member added to the
 * client's result also shows up in the inspection view.
 */
#include "dictation_store.h"

#include "crypto_util.h"

#include <cstdio>

namespace voxlet::service {

namespace {

// Older dictations are forgotten beyond this, so a long-running service stays small.
constexpr std::size_t max_dictations = 10'000;

std::string hex32(std::uint32_t value) {
    char text[16];
    // Pads to eight digits, so 0xab becomes "000000ab". The buffer has room for those and the
    // terminating zero.
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

} // namespace

Dictation& DictationStore::create(const std::string& account_id, nlohmann::json request,
                                  std::int64_t max_seconds) {
    // Evicting before the insert keeps the count at or below the limit. The oldest entry goes
    // whatever its state, and pointers to it from find or create become invalid.
    if (m_order.size() >= max_dictations) {
        m_dictations.erase(m_order.front());
        m_order.erase(m_order.begin());
    }
    Dictation dictation;
    dictation.id = random_hex(16);
    dictation.account_id = account_id;
    dictation.request = std::move(request);
    dictation.max_seconds = max_seconds;
    // The order list copies the id first, because the next line moves the dictation's contents
    // into the map.
    m_order.push_back(dictation.id);
    auto [entry, inserted] = m_dictations.emplace(dictation.id, std::move(dictation));
    // Map entries do not move when others are added or erased, so this reference stays valid until
    // its own entry is evicted or cleared.
    return entry->second;
}

Dictation* DictationStore::find(const std::string& id) {
    auto entry = m_dictations.find(id);
    return entry == m_dictations.end() ? nullptr : &entry->second;
}

std::vector<const Dictation*> DictationStore::in_order() const {
    std::vector<const Dictation*> list;
    for (const std::string& id : m_order) {
        list.push_back(&m_dictations.at(id));
    }
    return list;
}

nlohmann::json DictationStore::result_json(const Dictation& dictation) {
    return {{"id", dictation.id},
            {"state", dictation.state},
            {"text", dictation.text},
            {"code", dictation.code},
            {"billed_seconds", dictation.billed_seconds}};
}

nlohmann::json DictationStore::inspection_json(const Dictation& dictation) {
    nlohmann::json json = result_json(dictation);
    json["account"] = dictation.account_id;
    json["request"] = dictation.request;
    json["max_seconds"] = dictation.max_seconds;
    json["deleted"] = dictation.deleted;
    const AudioRecord& audio = dictation.audio;
    // The time from finish to result is null until it has been measured, which keeps it distinct
    // from a measured 0.
    json["audio"] = {{"bytes", audio.bytes},
                     {"crc32", hex32(audio.crc.checksum())},
                     {"frame_sizes", audio.frame_sizes},
                     {"stream_opened", audio.stream_opened},
                     {"finish_received", audio.finish_received},
                     {"pings", audio.pings},
                     {"finish_to_result_ms", audio.finish_to_result_ms
                                                 ? nlohmann::json(*audio.finish_to_result_ms)
                                                 : nlohmann::json(nullptr)}};
    return json;
}

} // namespace voxlet::service
