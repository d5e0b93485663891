#pragma once

#include "base/guarded.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>
#include <string>

namespace voxlet::auth {

// The last allowance reply of the service, kept exactly as it came: its members are the
// service's, and the windows are shown all of them. The client itself reads only the seconds left
// (dictation::allowance_limit).
struct QuotaSnapshot {
    nlohmann::json reply;

    bool operator==(const QuotaSnapshot&) const = default;
};

// The account's state, written by the sign-in, the restore, the account refresh and the sign-out.
// Each member has its own lock or is atomic.
struct AuthState {
    // The sentence the windows show under the account, if the last sign-in or restore failed.
    Guarded<std::optional<std::string>> account_error;
    // None until the first successful refresh, and again after a sign-out.
    Guarded<std::optional<QuotaSnapshot>> quota;
    // A browser sign-in runs; a second one is refused meanwhile.
    std::atomic<bool> connecting{false};
};

} // namespace voxlet::auth
