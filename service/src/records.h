#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <deque>

namespace voxlet::service {

// The requests and usage events the service received, for tests to inspect. Only the newest
// entries are kept, so a long-running service stays small.
class Records {
public:
    void add_request(nlohmann::json entry);
    void add_event(nlohmann::json event);
    nlohmann::json requests() const;
    nlohmann::json events() const;
    void clear();

private:
    static constexpr std::size_t max_entries = 10'000;
    std::deque<nlohmann::json> m_requests;
    std::deque<nlohmann::json> m_events;
};

} // namespace voxlet::service
