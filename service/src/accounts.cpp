/*
 * Keeps each account's dictation allowance in memory and takes used seconds from it. Every lookup
 * goes through account, which creates an unknown id with a full allowance, so callers never handle
 * a missing account. Billing changes the stored entry in place, and quota_json turns an entry into
 * the reply that clients read.
 */
#include "accounts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace voxlet::service {

namespace {

constexpr std::int64_t included_seconds = 30 * 60;

// The allowance resets at midnight UTC on the first day of the next month.
std::string next_month_start() {
    using namespace std::chrono;
    year_month_day today{floor<days>(system_clock::now())};
    // Adding a month to a year_month carries into the year: 2030-12 becomes 2031-01.
    year_month next = year_month{today.year(), today.month()} + months{1};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-01T00:00:00Z", static_cast<int>(next.year()),
                  static_cast<unsigned>(next.month()));
    return text;
}

} // namespace

AccountStore::AccountStore() {
    m_accounts[local_account] = default_account();
}

Account AccountStore::default_account() {
    return {included_seconds, included_seconds, "free", next_month_start()};
}

// The reference stays valid while other accounts are added, because a map does not move its
// entries.
Account& AccountStore::account(const std::string& id) {
    auto [entry, inserted] = m_accounts.try_emplace(id, default_account());
    return entry->second;
}

std::int64_t AccountStore::bill(const std::string& id, std::int64_t seconds) {
    Account& billed = account(id);
    // With 100 seconds left, a request for 130 takes 100 and a negative one takes 0. The clamp
    // needs a remainder of at least zero, which this subtraction preserves.
    std::int64_t taken = std::clamp<std::int64_t>(seconds, 0, billed.remaining_seconds);
    billed.remaining_seconds -= taken;
    return taken;
}

nlohmann::json AccountStore::quota_json(const Account& account) {
    std::int64_t remaining = std::max<std::int64_t>(account.remaining_seconds, 0);
    return {{"dictation_remaining_seconds", remaining},
            {"remaining_included_seconds", remaining},
            {"total_included_seconds", account.total_seconds},
            {"dictation_available", remaining > 0},
            {"reset_at", account.reset_at},
            {"plan", account.plan}};
}

} // namespace voxlet::service
