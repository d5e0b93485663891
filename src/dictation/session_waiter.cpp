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
    explicit Shared(const asio::any_io_executor& executor)
        : wake(executor), ahead{asio::steady_timer(executor), asio::steady_timer(executor)} {}
    std::shared_ptr<SetupOutcome> setup;
    // A timer used as a signal: cancelling it wakes the session. Everything runs on the session's
    // strand, so a check and the wait that follows it are never interleaved with a signal.
    asio::steady_timer wake;
    // Wait, doing nothing, for the tick after the one the session sleeps until, in turns. The
    // reactor points its timer descriptor at the earliest waiting timer: once a tick has fired it
    // points it at the next one already, and the session's wait for that same tick is then not
    // the earliest, so arming it costs no second system call. Each is armed again only after it
    // has fired: moving a waiting timer would cancel its wait, whose completion would cost the
    // reactor a poll of its own.
    std::array<asio::steady_timer, 2> ahead;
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

void SessionWaiter::keep_next_tick_armed() {
    // Called once the session's own wait is queued: arming the far tick first would leave nothing
    // earlier in the queue, and the reactor would set its descriptor for that tick at once.
    const auto after_next = m_next_tick + m_tick;
    auto& [first, second] = m_shared->ahead;
    if (first.expiry() == after_next || second.expiry() == after_next) {
        return;
    }
    auto& fired = first.expiry() < second.expiry() ? first : second;
    fired.expires_at(after_next);
    fired.async_wait([](const boost::system::error_code&) {});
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
        (void)co_await asio::async_initiate<decltype(as_values), void(boost::system::error_code)>(
            [this](auto handler) {
                m_shared->wake.async_wait(std::move(handler));
                keep_next_tick_armed();
            },
            as_values);
    }
}

} // namespace voxlet::dictation
