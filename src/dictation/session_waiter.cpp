// GCC 12 at -O2 warns that the moved-from variant inside the capture queue's message "may be used
// uninitialized"; it is initialised on every path (see audio/capture_event.cpp).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "dictation/session_waiter.h"

#include "app/task_failure.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace voxlet::dictation {

namespace asio = boost::asio;

struct SessionWaiter::Shared {
    explicit Shared(const asio::any_io_executor& executor) : wake(executor), space(executor) {}
    std::optional<audio::CaptureEvent> captured;
    std::shared_ptr<SetupOutcome> setup;
    bool finished = false;
    // Timers used as signals: cancelling one wakes its waiter. Everything runs on the session's
    // strand, so a check and the wait that follows it are never interleaved with a signal.
    asio::steady_timer wake;  // the session waits here for anything to happen
    asio::steady_timer space; // the pump waits here until the session took its message
};

namespace {

asio::awaitable<void> pump_capture_queue(std::shared_ptr<audio::CaptureQueue> queue,
                                         std::shared_ptr<SessionWaiter::Shared> shared) {
    while (!shared->finished) {
        auto event = co_await audio::receive(*queue);
        if (!event || shared->finished) {
            co_return;
        }
        shared->captured = std::move(event);
        shared->wake.cancel();
        while (shared->captured && !shared->finished) {
            shared->space.expires_at(Clock::time_point::max());
            (void)co_await shared->space.async_wait(asio::as_tuple(asio::use_awaitable));
        }
    }
}

} // namespace

SessionWaiter::SessionWaiter(const asio::any_io_executor& executor,
                             std::shared_ptr<audio::CaptureQueue> queue,
                             std::chrono::milliseconds tick)
    : m_shared(std::make_shared<Shared>(executor)), m_tick(tick), m_next_tick(Clock::now()) {
    asio::co_spawn(executor, pump_capture_queue(std::move(queue), m_shared),
                   app::log_task_failure("the capture pump"));
}

SessionWaiter::~SessionWaiter() {
    m_shared->finished = true;
    m_shared->space.cancel();
}

void SessionWaiter::deliver_setup(std::shared_ptr<SetupOutcome> outcome) {
    m_shared->setup = std::move(outcome);
    m_shared->wake.cancel();
}

std::optional<SessionWaiter::Wakeup> SessionWaiter::poll(Source source) {
    switch (source) {
    case Source::Setup:
        if (m_shared->setup) {
            return Wakeup{.source = Source::Setup,
                          .event = {},
                          .setup = std::exchange(m_shared->setup, nullptr)};
        }
        return std::nullopt;
    case Source::Capture:
        if (m_shared->captured) {
            Wakeup wakeup{
                .source = Source::Capture, .event = std::move(m_shared->captured), .setup = {}};
            m_shared->captured.reset();
            m_shared->space.cancel();
            return wakeup;
        }
        return std::nullopt;
    case Source::Tick:
        if (Clock::now() >= m_next_tick) {
            // A late ticker catches up: each missed tick fires in turn.
            m_next_tick += m_tick;
            return Wakeup{};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

asio::awaitable<SessionWaiter::Wakeup> SessionWaiter::next() {
    for (;;) {
        std::array sources{Source::Setup, Source::Capture, Source::Tick};
        std::shuffle(sources.begin(), sources.end(), m_random);
        for (const auto source : sources) {
            if (auto wakeup = poll(source)) {
                co_return std::move(*wakeup);
            }
        }
        // Nothing is ready: sleep until the next tick unless a message or the set-up's outcome
        // arrives first.
        m_shared->wake.expires_at(m_next_tick);
        (void)co_await m_shared->wake.async_wait(asio::as_tuple(asio::use_awaitable));
    }
}

} // namespace voxlet::dictation
