#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace voxlet::service {

// The audio allowance of one account, in seconds.
struct Account {
    std::int64_t remaining_seconds = 0;
    std::int64_t total_seconds = 0;
    std::string plan;
    std::string reset_at;
};

// The allowances of the accounts that sign in here. Offline there is one person, so every
// approval signs in the account "local".
class AccountStore {
public:
    static constexpr const char* local_account = "local";

    AccountStore();

    Account& account(const std::string& id);
    // Takes up to `seconds` from the allowance and answers how many were taken.
    std::int64_t bill(const std::string& id, std::int64_t seconds);

    static nlohmann::json quota_json(const Account& account);
    static Account default_account();

private:
    std::map<std::string, Account> m_accounts;
};

} // namespace voxlet::service
