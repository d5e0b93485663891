// GCC 12 at -O2 warns that the moved-from variant inside the capture queue's message "may be used
// uninitialized"; it is initialised on every path (see audio/capture_event.cpp).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "dictation/session.h"

#include "app/app.h"
#include "app/task_failure.h"
#include "auth/access_token.h"
#include "auth/account_refresh.h"
#include "dictation/allowance.h"
#include "dictation/capture_source.h"
#include "dictation/pending_result.h"
#include "dictation/publish_snapshot.h"
#include "dictation/result_judgement.h"
#include "dictation/service_dictation.h"
#include "dictation/session_context.h"
#include "dictation/warm_start.h"
#include "output/deliver_text.h"
#include "permissions/permissions.h"
#include "telemetry/failure_codes.h"
#include "telemetry/usage_events.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <iostream>

namespace voxlet::dictation {

namespace asio = boost::asio;
using nlohmann::json;

namespace {

std::int64_t milliseconds_since(Clock::time_point start) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return std::min<std::int64_t>(elapsed, 900'000);
}

// Sends audio in frames of at most 16,000 bytes.
asio::awaitable<Status> send_frames(DictationStream& stream, UploadWatchdog& watchdog,
                                    std::span<const std::uint8_t> audio) {
    while (!audio.empty()) {
        const auto frame = audio.first(std::min(audio.size(), max_frame_bytes));
        if (auto sent = co_await send_audio_frame(stream, frame, watchdog); !sent) {
            co_return sent;
        }
        audio = audio.subspan(frame.size());
    }
    co_return Status{};
}

// Starts the set-up on the session's executor; its outcome goes to the waiter. The session waits
// for that outcome before it goes on, so the waiter and the context outlive the set-up.
void start_set_up(SessionContext& context, const asio::any_io_executor& executor,
                  SessionWaiter& waiter) {
    asio::co_spawn(
        executor,
        [&context, &waiter]() -> asio::awaitable<void> {
            // Awaited into a variable of its own: GCC 12 mishandles temporaries that live across
            // a co_await inside a call's arguments.
            SetupOutcome result = co_await set_up_stream(context);
            waiter.deliver_setup(std::make_shared<SetupOutcome>(std::move(result)));
        },
        [&waiter](const std::exception_ptr& error) {
            if (error) {
                // A bug in the set-up must not leave the session waiting for ever.
                waiter.deliver_setup(
                    std::make_shared<SetupOutcome>(fail("Could not start dictation.")));
            }
        });
}

// Once the stream is ready: the audio buffered during the warm start, then live audio up to the
// recording limit, the end of audio, the result (from the stream, else by polling) and its
// delivery.
asio::awaitable<Status> stream_and_finish(SessionContext& context, SessionWaiter& waiter,
                                          WarmStart warm, const SessionStart& start) {
    auto& app = context.app;
    auto& stream = *warm.ready.stream;
    const auto& id = warm.ready.dictation_id;
    // The recording ends at what is left of the allowance even when the stream would take more,
    // so the limit shown while recording is the real one.
    const auto limit =
        std::min(warm.ready.stream_limit, context.allowance_seconds * bytes_per_second);
    std::uint64_t bytes_sent = 0;
    const auto executor = co_await asio::this_coro::executor;
    const auto watchdog = watch_uploads(stream, executor, app.timings().frame_send);

    std::span<const std::uint8_t> buffered(warm.buffer);
    buffered = buffered.first(std::min<std::size_t>(buffered.size(), limit));
    while (!buffered.empty()) {
        if (context.cancelled()) {
            co_return fail(recording_cancelled);
        }
        const auto frame = buffered.first(std::min(buffered.size(), max_frame_bytes));
        if (auto sent = co_await send_audio_frame(stream, frame, *watchdog); !sent) {
            co_return sent;
        }
        bytes_sent += frame.size();
        buffered = buffered.subspan(frame.size());
        if (bytes_sent >= limit) {
            context.stop();
        }
    }

    // A cap on the wall clock in case the count of audio falls short of the limit.
    const auto wall_clock_cap = std::chrono::seconds(limit / bytes_per_second + 5);
    while (!context.capture_ended) {
        auto wakeup = co_await waiter.next();
        if (wakeup.source == SessionWaiter::Source::Tick) {
            if (!context.active->stop->load() &&
                Clock::now() - context.capture_start > wall_clock_cap) {
                context.stop();
            }
            if (context.cancelled()) {
                co_return fail(recording_cancelled);
            }
            continue;
        }
        if (wakeup.source != SessionWaiter::Source::Capture) {
            continue;
        }
        auto& event = *wakeup.event;
        if (auto* chunk = std::get_if<audio::capture::Chunk>(&event)) {
            const auto take = std::min<std::uint64_t>(limit - bytes_sent, chunk->bytes.size());
            if (take == 0) {
                continue;
            }
            const std::span<const std::uint8_t> audio(chunk->bytes.data(), take);
            if (auto sent = co_await send_frames(stream, *watchdog, audio); !sent) {
                co_return sent;
            }
            bytes_sent += take;
            if (bytes_sent >= limit) {
                context.stop();
            }
        } else if (std::holds_alternative<audio::capture::Started>(event)) {
            context.on_started();
        } else if (auto* level = std::get_if<audio::capture::Level>(&event)) {
            context.on_level(level->peak);
        } else if (auto* failed = std::get_if<audio::capture::Failed>(&event)) {
            co_return failed->sentence;
        } else {
            context.on_stopped();
        }
    }

    if (context.cancelled()) {
        co_await context.abandon(id);
        co_return fail(recording_cancelled);
    }
    if (bytes_sent < 8000) {
        co_await delete_service_dictation(app, context.access_token, id);
        set_pending_dictation(app, std::nullopt);
        publish_snapshot(app,
                         DictationSnapshot::idle("Hold the shortcut a little longer to record."));
        co_return Status{};
    }

    publish_snapshot(app, DictationSnapshot::transcribing(id));
    context.active->finishing.store(true);
    co_await send_finish(stream, app.timings().frame_send);

    const auto deadline = Clock::now() + app.timings().result_deadline;
    std::function<bool()> cancel_check = [active = context.active] {
        return active->cancelled.load();
    };
    const ResultWait wait{.deadline = deadline,
                          .ping_interval = app.timings().stream_ping,
                          .write_limit = app.timings().frame_send};
    auto awaited = co_await await_result(stream, wait, std::move(cancel_check));
    if (std::holds_alternative<StreamCancelled>(awaited)) {
        co_await delete_service_dictation(app, context.access_token, id);
        co_return fail(dictation_cancelled);
    }
    json result;
    if (auto* arrived = std::get_if<json>(&awaited)) {
        result = std::move(*arrived);
    } else {
        auto polled = co_await poll_dictation_result(app, deadline, id, *context.active);
        if (!polled) {
            co_return polled.error();
        }
        result = std::move(*polled);
    }

    set_pending_dictation(app, std::nullopt);
    auto text = judge_result(result);
    if (!text) {
        co_return text.error();
    }
    if (context.cancelled()) {
        co_return fail(dictation_cancelled);
    }
    const auto delivery = output::deliver_text(app, *text, context.settings.output,
                                               start.target_window, start.main_window_focused);
    const auto outcome = telemetry::delivery_outcome(delivery);
    telemetry::send_usage_event(app, "dictation_delivered",
                                {{"request_id", context.active->request_id},
                                 {"status", outcome.status},
                                 {"code", outcome.code},
                                 {"duration_ms", milliseconds_since(context.active->started_at)}});
    publish_snapshot(app,
                     DictationSnapshot::success(id, *text, delivery, billed_seconds_of(result)));
    co_return Status{};
}

// Running the dictation, from the allowance check to the delivered result.
asio::awaitable<Status> run_dictation(SessionContext& context, const SessionStart& start) {
    auto& app = context.app;
    context.settings = app.state().settings.get();
    context.allowance_seconds = allowance_limit(app.state().quota_snapshot.get());
    if (context.allowance_seconds == 0) {
        co_return fail("Your audio allowance is used up. Upgrade or wait until it resets.");
    }

    const auto executor = co_await asio::this_coro::executor;
    context.queue = audio::make_capture_queue(executor);
    capture_source(app).start(app, audio::CaptureRequest{.microphone = context.settings.microphone,
                                                         .stop = context.active->stop,
                                                         .events = context.queue,
                                                         .cues = context.settings.sounds});
    context.capture_start = Clock::now();
    context.last_level_sent = context.capture_start;

    SessionWaiter waiter(executor, context.queue, app.timings().audio_tick);
    start_set_up(context, executor, waiter);
    auto warm = co_await warm_start(context, waiter);
    if (!warm) {
        co_return warm.error();
    }
    WarmStart ready = std::move(*warm);
    Status finished = co_await stream_and_finish(context, waiter, std::move(ready), start);
    co_return finished;
}

// However the session ends, a bug included, the recording stops, a capture run blocked on a full
// queue is released (it must not wait for a session that has gone) and the dictation slot is
// freed, so later starts are not refused until a restart.
class SessionRelease {
public:
    explicit SessionRelease(SessionContext& context) : m_context(context) {}
    SessionRelease(const SessionRelease&) = delete;
    SessionRelease& operator=(const SessionRelease&) = delete;
    ~SessionRelease() { release(); }

    void release() {
        if (m_released) {
            return;
        }
        m_released = true;
        m_context.stop();
        if (m_context.queue) {
            m_context.queue->close();
        }
        m_context.app.state().active_dictation.with([&](auto& current) {
            if (current == m_context.active) {
                current.reset();
            }
        });
        m_context.active->released.complete();
    }

private:
    SessionContext& m_context;
    bool m_released = false;
};

asio::awaitable<void> run_session(app::App& app, SessionStart start) {
    SessionContext context{.app = app, .active = start.active, .access_token = {}, .settings = {}};
    SessionRelease release(context);
    auto authorize_and_run = [&]() -> asio::awaitable<Status> {
        auto token = co_await auth::current_access_token(app);
        if (!token) {
            co_return token.error();
        }
        context.access_token = std::move(*token);
        const auto permissions = permissions::permission_state(app);
        const auto microphone = permissions.value("microphone", json("unknown"));
        if (microphone == "unavailable" || microphone == "restricted" || microphone == "denied") {
            co_return fail("Microphone setup is not complete. Open Voxlet and allow or test your "
                           "microphone first.");
        }
        Status ran = co_await run_dictation(context, start);
        co_return ran;
    };
    Status outcome;
    try {
        outcome = co_await authorize_and_run();
    } catch (...) {
        // A bug, not a condition of the network or the device: it ends this dictation like any
        // failure, with the general sentence, and is named on standard error.
        app::log_task_failure("the dictation session")(std::current_exception());
        outcome = fail(std::string(app::internal_error_sentence));
    }

    auto& state = app.state();
    const bool finishing = context.active->finishing.load();
    if (!outcome) {
        if (!finishing) {
            if (const auto pending = state.pending_dictation_id.get()) {
                co_await context.abandon(*pending);
            }
        }
        const std::string sentence = outcome.error().text();
        telemetry::send_usage_event(app, "dictation_client_failed",
                                    {{"request_id", context.active->request_id},
                                     {"status", "failed"},
                                     {"code", telemetry::classify_failure(sentence)}});
        publish_snapshot(app, DictationSnapshot::error(sentence));
    }

    release.release();
    (void)co_await auth::refresh_account(app);
}

} // namespace

void start_session(app::App& app, SessionStart start) {
    // One strand per dictation: the session, its set-up and its stream never run at once.
    auto strand = asio::make_strand(app.executor());
    asio::co_spawn(strand, run_session(app, std::move(start)),
                   app::log_task_failure("the dictation session"));
}

} // namespace voxlet::dictation
