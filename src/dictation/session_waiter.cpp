// GCC 12 at -O2 warns that the moved-from variant inside the capture queue's message "may be used
// uninitialized"; it is initialised on every path (see audio/capture_event.cpp).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "dictation/session_waiter.h"

#include "base/as_values.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace voxlet::dictation {

namespace asio = boost::asio;

struct SessionWaiter::Shared {
    explicit Shared(const asio::any_io_executor& executor) : wake(executor) {}
    std::shared_ptr<SetupOutcome> setup;
    // A timer used as a signal: cancelling it wakes the session. Everything runs on the session's
    // strand, so a check and the wait that follows it are never interleaved with a signal.
    asio::steady_timer wake;
};

SessionWaiter::SessionWaiter(const asio::any_io_executor& executor,
                             std::shared_ptr<audio::CaptureQueue> queue,
                             std::chrono::milliseconds tick)
    : m_shared(std::make_shared<Shared>(executor)), m_queue(std::move(queue)), m_tick(tick),
      m_next_tick(Clock::now()) {}

SessionWaiter::~SessionWaiter() = default;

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
        if (auto event = audio::try_receive(*m_queue)) {
            return Wakeup{.source = Source::Capture, .event = std::move(event), .setup = {}};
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
        // Nothing is ready: sleep until the next tick unless the set-up's outcome arrives first.
        // Capture messages wait in the queue until then; the queue is never waited on, because
        // waking a waiting receiver would make the audio callback's send allocate.
        m_shared->wake.expires_at(m_next_tick);
        (void)co_await m_shared->wake.async_wait(as_values);
    }
}

} // namespace voxlet::dictation
