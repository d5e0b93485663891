// GCC 12 at -O2 warns that the moved-from variant inside the capture queue's message "may be used
// uninitialized"; it is initialised on every path (see audio/capture_event.cpp).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "api/service_client.h"
#include "app/app.h"
#include "app/events.h"
#include "dictation/allowance.h"
#include "dictation/pending_result.h"
#include "dictation/service_dictation.h"
#include "dictation/session_context.h"
#include "dictation/snapshot.h"
#include "dictation/stream_url.h"
#include "permissions/permissions.h"
#include "telemetry/usage_events.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace voxlet::dictation {

namespace asio = boost::asio;
using nlohmann::json;

namespace {

// How long a failed set-up waits for the capture's first report (see warm_start).
constexpr auto capture_report_wait = std::chrono::seconds(1);

// Caps the reported time at 900,000 ms, which is 15 minutes: a start 20 minutes ago gives 900,000,
// not 1,200,000.
std::int64_t milliseconds_since(Clock::time_point start) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return std::min<std::int64_t>(elapsed, 900'000);
}

} // namespace

void SessionContext::on_started() {
    app.state().microphone_state.set("granted");
    permissions::publish_permissions(app);
    telemetry::send_usage_event(app, "dictation_capture_ready",
                                {{"request_id", active->request_id},
                                 {"duration_ms", milliseconds_since(active->started_at)}});
    publish_snapshot(app, DictationSnapshot::recording(allowance_seconds, active->request_id));
}

void SessionContext::on_level(float peak) {
    const auto now = Clock::now();
    // A level that arrives exactly one interval after the last is still dropped; only a longer gap
    // lets it through.
    if (now - last_level_sent <= app.timings().audio_level_interval) {
        return;
    }
    // Stamped before the emit, whose result is ignored, so a failed send also uses up the
    // interval. JSON has no NaN or infinity, so such a peak goes out as null.
    last_level_sent = now;
    (void)app.shell().emit(app::events::audio_level,
                           std::isfinite(peak) ? json(peak) : json(nullptr));
}

void SessionContext::on_stopped() {
    // Set even after a cancel, because warm_start's capture handler ignores all later messages
    // once it is true. Only the uploading snapshot is withheld from a cancelled dictation.
    capture_ended = true;
    if (!cancelled()) {
        publish_snapshot(app, DictationSnapshot::uploading());
    }
}

asio::awaitable<void> SessionContext::abandon(const std::string& dictation_id) {
    const auto deleted = co_await delete_service_dictation(app, access_token, dictation_id);
    // The pending id is kept in one case only: the deletion was not confirmed and the program is
    // ending. While the program keeps running, the id is cleared even without a confirmation.
    if (deleted == Deleted::Confirmed || !active->program_ending.load()) {
        set_pending_dictation(app, std::nullopt);
    }
}

// Runs the service side in order: create, record the id, check the URL, open the stream, wait
// until it is ready. The first failure ends it, and its outcome reaches warm_start through the
// waiter.
asio::awaitable<SetupOutcome> set_up_stream(SessionContext& context) {
    auto& app = context.app;
    auto created = co_await create_dictation(app, context.access_token, context.active->request_id,
                                             context.settings.language);
    if (!created) {
        co_return created.error();
    }
    const auto id = (*created)["id"].get<std::string>();
    // Recorded before any later step can fail or suspend, so the id is known from the moment the
    // service has assigned it.
    set_pending_dictation(app, id);
    // A cancel during the create request is acted on here, since before this point there was no id
    // to delete.
    if (context.cancelled()) {
        co_await context.abandon(id);
        publish_snapshot(app, DictationSnapshot::idle());
        co_return fail(recording_cancelled);
    }
    // A missing member becomes a JSON null, which check_stream_url refuses because it is not a
    // string.
    const auto stream_url = created->contains("stream_url") ? (*created)["stream_url"] : json();
    auto checked = check_stream_url(stream_url, id, app.addresses().api_base_url);
    if (!checked) {
        co_return checked.error();
    }
    auto opened = co_await open_stream(app, *checked, context.access_token);
    if (auto* failure = std::get_if<OpenStreamFailure>(&opened)) {
        // Of the failure kinds, only this one deletes the service's dictation here; the others
        // just return their sentence.
        if (failure->kind == OpenStreamFailure::Kind::ConnectionFailed) {
            co_await delete_service_dictation(app, context.access_token, id);
        }
        co_return failure->sentence;
    }
    auto stream = std::move(std::get<std::unique_ptr<DictationStream>>(opened));
    if (auto ready = co_await await_ready(*stream, app.timings().stream_ready); !ready) {
        // The stream is destroyed before the delete request suspends this coroutine, so it is not
        // held open while the request runs.
        stream.reset();
        co_await delete_service_dictation(app, context.access_token, id);
        co_return ready.error();
    }
    co_return ReadyStream{.stream = std::move(stream),
                          .dictation_id = id,
                          .stream_limit = stream_limit_bytes(*created)};
}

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
