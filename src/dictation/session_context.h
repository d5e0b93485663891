#pragma once

#include "audio/capture_event.h"
#include "base/result.h"
#include "dictation/dictation_protocol.h"
#include "dictation/session_waiter.h"
#include "domain/active_dictation.h"
#include "domain/settings.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

// What one dictation's session knows while it runs. Lives inside the session task.
struct SessionContext {
    app::App& app;
    std::shared_ptr<ActiveDictation> active;
    std::string access_token;
    settings::Settings settings;
    std::uint64_t allowance_seconds = 0;
    std::shared_ptr<audio::CaptureQueue> queue;
    Clock::time_point capture_start;
    Clock::time_point last_level_sent;
    bool capture_ended = false;

    [[nodiscard]] bool cancelled() const { return active->cancelled.load(); }
    void stop() const { active->stop->store(true); }

    // The handling of `Started`, `Level` and `Stopped` shared by the warm start and streaming.
    void on_started();
    void on_level(float peak);
    void on_stopped();

    // Deletes the dictation on the service and forgets it as pending. When the program is ending
    // and the service did not confirm the delete, the id stays pending: the service may still
    // bill its audio, so the next start offers to recover or discard it.
    boost::asio::awaitable<void> abandon(const std::string& dictation_id);
};

// The set-up of a dictation: create it on the service, remember it as pending, check the stream
// address, open the stream and wait until the service is ready.
boost::asio::awaitable<SetupOutcome> set_up_stream(SessionContext& context);

inline constexpr const char* recording_cancelled = "Recording cancelled. No audio time was used.";
inline constexpr const char* dictation_cancelled =
    "Dictation cancelled. Completed audio may already have used time.";

} // namespace voxlet::dictation
