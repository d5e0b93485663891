// GCC 12 at -O2 warns that the moved-from variant inside the capture queue's message "may be used
// uninitialized"; it is initialised on every path (see audio/capture_event.cpp).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "dictation/warm_start.h"

#include "audio/capture_event.h"
#include "dictation/allowance.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <type_traits>
#include <variant>

namespace voxlet::dictation {

namespace asio = boost::asio;

namespace {

// How long a failed set-up waits for the capture's first report (see warm_start).
constexpr auto capture_report_wait = std::chrono::seconds(1);

} // namespace

// Buffers captured audio while the set-up runs elsewhere, then returns the ready stream together
// with that audio. Both kinds of event come through the one waiter, so the local state here needs
// no lock.
asio::awaitable<Result<WarmStart>> warm_start(SessionContext& context, SessionWaiter& waiter) {
    // The buffer holds at most the audio that the allowance covers, and never more than the fixed
    // limit.
    const auto capacity =
        std::min(context.allowance_seconds * bytes_per_second, warm_start_buffer_limit);
    std::vector<std::uint8_t> buffer;
    std::optional<Sentence> capture_failure;
    bool capture_reported = false;
    const auto handle_capture = [&](audio::CaptureEvent& event) {
        if (context.capture_ended) {
            return;
        }
        std::visit(
            [&](auto& message) {
                using Message = std::decay_t<decltype(message)>;
                if constexpr (std::is_same_v<Message, audio::capture::Started>) {
                    capture_reported = true;
                    context.on_started();
                } else if constexpr (std::is_same_v<Message, audio::capture::Level>) {
                    context.on_level(message.peak);
                } else if constexpr (std::is_same_v<Message, audio::capture::Chunk>) {
                    // After a capture failure or a cancel the audio is unwanted, so late chunks
                    // must not refill the cleared buffer.
                    if (capture_failure || context.cancelled()) {
                        return;
                    }
                    // The inner minimum keeps the unsigned subtraction from wrapping. With a
                    // capacity of 100 and 90 bytes buffered, a 20-byte chunk has room for 10;
                    // those are kept, the rest is dropped and the capture is told to stop.
                    const auto room = capacity - std::min<std::uint64_t>(capacity, buffer.size());
                    const auto take = std::min<std::uint64_t>(room, message.bytes.size());
                    buffer.insert(buffer.end(), message.bytes.begin(),
                                  message.bytes.begin() + static_cast<std::ptrdiff_t>(take));
                    if (buffer.size() >= capacity) {
                        context.stop();
                    }
                } else if constexpr (std::is_same_v<Message, audio::capture::Failed>) {
                    capture_reported = true;
                    capture_failure = message.sentence;
                    buffer.clear();
                    context.stop();
                } else {
                    // Any alternative not named above lands here, so a message type added to the
                    // variant would be handled as a stop.
                    capture_reported = true;
                    context.on_stopped();
                }
            },
            event);
    };

    std::shared_ptr<SetupOutcome> outcome;
    // A cancel does not leave this loop: the set-up's outcome is still awaited, because
    // set_up_stream may be deleting the dictation at the service.
    while (!outcome) {
        auto wakeup = co_await waiter.next();
        switch (wakeup.source) {
        case SessionWaiter::Source::Setup:
            outcome = std::move(wakeup.setup);
            break;
        case SessionWaiter::Source::Tick:
            // A cancel only sets a flag and wakes nobody, so it is noticed on a tick.
            if (context.cancelled()) {
                context.stop();
                buffer.clear();
            }
            break;
        case SessionWaiter::Source::Capture:
            handle_capture(*wakeup.event);
            break;
        }
    }
    // A set-up that failed may have done so before the capture said whether the microphone
    // opened: both can be ready at the same wake-up, and the capture thread may simply be slower.
    // A microphone that could not open is the failure the person can act on, so its first report
    // is awaited a moment longer.
    const auto report_limit = Clock::now() + capture_report_wait;
    // Started, Failed or a stop ends this wait; levels and chunks do not. The time limit is
    // checked between wake-ups, and since a tick is also a wake-up, silence from the capture
    // cannot hold the loop forever.
    while (!*outcome && !capture_reported && !context.cancelled() && Clock::now() < report_limit) {
        auto wakeup = co_await waiter.next();
        if (wakeup.source == SessionWaiter::Source::Capture) {
            handle_capture(*wakeup.event);
        }
    }
    // The order decides what is reported: if the microphone and the set-up both failed, the
    // microphone's sentence wins, and a cancel hides a set-up error.
    if (capture_failure) {
        co_return *capture_failure;
    }
    if (context.cancelled()) {
        co_return fail(recording_cancelled);
    }
    if (!*outcome) {
        co_return outcome->error();
    }
    // The first dereference reaches the shared outcome, the second its ReadyStream, which must be
    // moved because it owns the stream through a unique_ptr.
    co_return WarmStart{.ready = std::move(**outcome), .buffer = std::move(buffer)};
}

} // namespace voxlet::dictation
