#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>

namespace voxlet::service {

// The requests and usage events the service received, for tests to inspect. Only the newest
// entries are kept, so a long-running service stays small.
class Records {
public:
    // Logs a request when it arrives, so a test sees it even while its answer is held back;
    // answers the number that complete_request needs.
    std::uint64_t add_request(nlohmann::json entry);
    // Records how the request was answered: its status (0 when closed unanswered) and fault.
    void complete_request(std::uint64_t number, unsigned status, const char* fault);
    void add_event(nlohmann::json event);
    nlohmann::json requests() const;
    nlohmann::json events() const;
    void clear();

private:
    static constexpr std::size_t max_entries = 10'000;
    std::deque<nlohmann::json> m_requests;
    std::uint64_t m_first_request = 0; // the number of m_requests.front()
    std::deque<nlohmann::json> m_events;
};

} // namespace voxlet::service
