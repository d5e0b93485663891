#pragma once

#include <boost/crc.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace voxlet::service {

// What arrived on a dictation's audio stream, kept so tests can compare it with what was sent.
struct AudioRecord {
    std::uint64_t bytes = 0;
    boost::crc_32_type crc;
    std::vector<std::size_t> frame_sizes;
    std::string samples; // dropped once transcribed
    bool stream_opened = false;
    bool finish_received = false;
    std::uint64_t pings = 0;
    // From the finish message to the result sent on the stream, for the client's latency figures.
    std::optional<double> finish_to_result_ms;
};

struct Dictation {
    std::string id;
    std::string account_id;
    nlohmann::json request;
    std::int64_t max_seconds = 0;
    // "recording", "transcribing", then "complete" or "failed" (or what a test switched in).
    std::string state = "recording";
    std::string text;
    nlohmann::json code = nullptr;
    nlohmann::json billed_seconds = nullptr;
    bool deleted = false;
    AudioRecord audio;
};

class DictationStore {
public:
    Dictation& create(const std::string& account_id, nlohmann::json request,
                      std::int64_t max_seconds);
    // Deleted dictations are still found here: the caller decides what a deletion means.
    Dictation* find(const std::string& id);
    // Oldest first.
    std::vector<const Dictation*> in_order() const;
    void clear() {
        m_dictations.clear();
        m_order.clear();
    }

    // The reply of GET /desktop/dictations/{id} and of the stream's result message.
    static nlohmann::json result_json(const Dictation& dictation);
    // Everything the control API shows about a dictation.
    static nlohmann::json inspection_json(const Dictation& dictation);

private:
    std::map<std::string, Dictation> m_dictations;
    std::vector<std::string> m_order;
};

} // namespace voxlet::service
