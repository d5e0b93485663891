#pragma once

#include "base/result.h"
#include "permissions/permissions_state.h"
#include "platform/audio.h"
#include "settings/settings_state.h"
#include "telemetry/usage_events.h"

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>

namespace voxlet::app {
class App;
}

namespace voxlet::permissions {

// Opens the microphone of the `microphone` setting and waits up to `limit` for one buffer that
// holds audio; blocks the calling thread meanwhile. Keeps no audio.
Status run_microphone_test(platform::AudioSystem& audio, const std::string& microphone,
                           std::chrono::milliseconds limit);

// The command: runs the test of the microphone in `settings` on the blocking pool, records
// "granted" or "unavailable" as the microphone state, publishes the permission snapshot and answers
// it, or the test's sentence. One test at a time, and none while `dictation_running` says a
// dictation runs.
boost::asio::awaitable<Result<nlohmann::json>>
request_microphone_permission(app::App& app, const settings::SettingsState& settings,
                              telemetry::UsageEvents& events, PermissionsState& permissions,
                              std::function<bool()> dictation_running);

} // namespace voxlet::permissions
