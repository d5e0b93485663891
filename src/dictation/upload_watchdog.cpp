#include "dictation/upload_watchdog.h"

#include <boost/asio/steady_timer.hpp>

#include <optional>
#include <utility>

namespace voxlet::dictation {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

struct UploadWatchdog::State {
    State(const asio::any_io_executor& executor, std::chrono::milliseconds write_limit,
          std::function<void()> close_connection)
        : timer(executor), limit(write_limit), close(std::move(close_connection)) {}

    asio::steady_timer timer;
    std::chrono::milliseconds limit;
    std::function<void()> close;
    std::optional<Clock::time_point> writing_since;
    bool fired = false;
    bool stopped = false;
};

namespace {

// Looks again when the write under way would run out of time, or one limit from now when none
// is: a write that starts in between is seen at that look and then timed from its own start.
void watch(const std::shared_ptr<UploadWatchdog::State>& state) {
    const auto now = Clock::now();
    state->timer.expires_at(state->writing_since ? *state->writing_since + state->limit
                                                 : now + state->limit);
    state->timer.async_wait([state](const boost::system::error_code&) {
        if (state->stopped) {
            return;
        }
        if (state->writing_since && Clock::now() - *state->writing_since >= state->limit) {
            state->fired = true;
            state->close();
            return;
        }
        watch(state);
    });
}

} // namespace

UploadWatchdog::UploadWatchdog(const asio::any_io_executor& executor,
                               std::chrono::milliseconds limit, std::function<void()> close)
    : m_state(std::make_shared<State>(executor, limit, std::move(close))) {
    watch(m_state);
}

UploadWatchdog::~UploadWatchdog() {
    m_state->stopped = true;
    m_state->timer.cancel();
}

void UploadWatchdog::write_started() {
    m_state->writing_since = Clock::now();
}

void UploadWatchdog::write_finished() {
    m_state->writing_since.reset();
}

bool UploadWatchdog::fired() const {
    return m_state->fired;
}

} // namespace voxlet::dictation
