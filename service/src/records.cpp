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

void Records::add_request(nlohmann::json entry) {
    push_bounded(m_requests, std::move(entry), max_entries);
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
    m_requests.clear();
    m_events.clear();
}

} // namespace voxlet::service
