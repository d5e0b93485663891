/*
 * Keeps requests and events in two queues that drop their oldest entry once full. Requests also
 * have running numbers: m_first_request moves on whenever entries leave the front, so
 * complete_request() can find an entry by its number or tell that it is gone.
 */
#include "records.h"

namespace voxlet::service {

namespace {

void push_bounded(std::deque<nlohmann::json>& list, nlohmann::json entry, std::size_t limit) {
    if (list.size() >= limit) {
        list.pop_front();
    }
    list.push_back(std::move(entry));
}

} // namespace

std::uint64_t Records::add_request(nlohmann::json entry) {
    if (m_requests.size() >= max_entries) {
        m_requests.pop_front();
        ++m_first_request;
    }
    m_requests.push_back(std::move(entry));
    // With 10,000 entries and one dropped before them, this gives 1 + 10,000 - 1 = 10,000.
    return m_first_request + m_requests.size() - 1;
}

void Records::complete_request(std::uint64_t number, unsigned status, const char* fault) {
    // The first test must precede the subtraction, which would wrap for a smaller number.
    if (number < m_first_request || number - m_first_request >= m_requests.size()) {
        return;
    }
    nlohmann::json& entry = m_requests[number - m_first_request];
    entry["status"] = status;
    entry["fault"] = fault ? nlohmann::json(fault) : nlohmann::json(nullptr);
}

void Records::add_event(nlohmann::json event) {
    push_bounded(m_events, std::move(event), max_entries);
}

nlohmann::json Records::requests() const {
    return nlohmann::json(std::vector<nlohmann::json>(m_requests.begin(), m_requests.end()));
}

nlohmann::json Records::events() const {
    return nlohmann::json(std::vector<nlohmann::json>(m_events.begin(), m_events.end()));
}

void Records::clear() {
    // Counted before the queue is emptied, so numbers given out earlier cannot match later
    // requests.
    m_first_request += m_requests.size();
    m_requests.clear();
    m_events.clear();
}

} // namespace voxlet::service
