#pragma once

#include "auth/auth_session.h"
#include "base/async_mutex.h"
#include "base/guarded.h"

#include <boost/asio/any_io_executor.hpp>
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

// The account's state, written by the sign-in, the restore, the token refresh, the account
// refresh and the sign-out. Each member has its own lock or is atomic.
struct AuthState {
    explicit AuthState(boost::asio::any_io_executor executor) : session_lock(std::move(executor)) {}

    // Suspends the waiting task and may be held across a whole token refresh.
    AsyncMutex session_lock;
    std::optional<AuthSession> session; // guarded by session_lock
    // The sentence the windows show under the account, if the last sign-in or restore failed.
    Guarded<std::optional<std::string>> account_error;
    // None until the first successful refresh, and again after a sign-out.
    Guarded<std::optional<QuotaSnapshot>> quota;
    // A browser sign-in runs; a second one is refused meanwhile.
    std::atomic<bool> connecting{false};
};

} // namespace voxlet::auth
