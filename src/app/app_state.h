#pragma once

#include "base/async_mutex.h"
#include "base/guarded.h"
#include "domain/auth_session.h"
#include "domain/settings.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace voxlet::app {

// The state not yet given to its feature. Each member has one writer and its own lock (or is
// atomic); locks are held only for copies and swaps. The settings lock is never held together
// with another.
struct AppState {
    AppState(boost::asio::any_io_executor executor, settings::Settings loaded);

    // The session lock suspends the waiting task and may be held across a whole token refresh.
    AsyncMutex session_lock;
    std::optional<auth::AuthSession> session; // guarded by session_lock

    // The settings lock is also held across the settings file write.
    Guarded<settings::Settings> settings;

    std::atomic<std::uint64_t> usage_events_in_flight{0};
};

} // namespace voxlet::app
