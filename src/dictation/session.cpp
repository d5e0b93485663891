// GCC 12 at -O2 warns that the moved-from variant inside the capture queue's message "may be used
// uninitialized"; it is initialised on every path (see audio/capture_event.cpp).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "dictation/session.h"

#include "app/app.h"
#include "app/blocking_call.h"
#include "app/events.h"
#include "app/task_failure.h"
#include "audio/capture_event.h"
#include "audio/capture_messages.h"
#include "auth/access_token.h"
#include "auth/account_refresh.h"
#include "base/as_values.h"
#include "dictation/allowance.h"
#include "dictation/capture_source.h"
#include "dictation/dictation_protocol.h"
#include "dictation/pending_result.h"
#include "dictation/publish_snapshot.h"
#include "dictation/result_judgement.h"
#include "dictation/service_dictation.h"
#include "dictation/session_waiter.h"
#include "dictation/stream_url.h"
#include "dictation/upload_watchdog.h"
#include "net/websocket_client.h"
#include "output/deliver_text.h"
#include "permissions/permissions.h"
#include "telemetry/failure_codes.h"
#include "telemetry/usage_events.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace voxlet::dictation {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using nlohmann::json;

namespace {

constexpr const char* recording_cancelled = "Recording cancelled. No audio time was used.";
constexpr const char* dictation_cancelled =
    "Dictation cancelled. Completed audio may already have used time.";

// The longest recording kept while the stream is being set up: 120 seconds of audio.
constexpr std::uint64_t connecting_buffer_limit = 3'840'000;
// How long a failed set-up waits for the capture's first report (see record_while_connecting).
constexpr auto capture_report_wait = std::chrono::seconds(1);
// Less audio than this (a quarter second) is a tap of the shortcut, not a dictation.
constexpr std::uint64_t shortest_dictation = 8000;
// A microphone that runs hands over its first audio within a tenth of a second. A recording that
// ran this long and still brought less than the shortest dictation was no tap: the microphone
// sent (next to) nothing.
constexpr auto silent_microphone_limit = std::chrono::milliseconds(500);

std::int64_t milliseconds_since(Clock::time_point start) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return std::min<std::int64_t>(elapsed, 900'000);
}

// One dictation, from the guard checks to the delivered text. Its steps, in order: `authorize`,
// `set_up` (start the capture and the stream's set-up), `record_while_connecting`, `stream`,
// `await_transcript`, `deliver`. A failure anywhere ends in `report_failure`, which abandons the
// dictation on the service while it is not yet finishing; `release` is the one clean-up and runs
// however the session ends. Everything runs on one strand.
class Session {
public:
    Session(const Collaborators& with, SessionStart start)
        : m_app(with.app), m_client(with.client), m_settings_state(with.settings),
          m_account(with.account), m_events(with.events), m_permissions(with.permissions),
          m_dictation(with.state), m_capture(*with.capture), m_start(std::move(start)) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { release(); }

    asio::awaitable<void> run() {
        Status outcome;
        try {
            outcome = co_await run_steps();
        } catch (...) {
            // A bug, not a condition of the network or the device: it ends this dictation like
            // any failure, with the general sentence, and is named on standard error.
            app::log_task_failure("the dictation session")(std::current_exception());
            outcome = fail(std::string(app::internal_error_sentence));
        }
        if (m_connecting) {
            co_await await_set_up_end();
        }
        if (!outcome) {
            const std::string sentence = outcome.error().text();
            co_await report_failure(sentence);
        }
        release();
        (void)co_await auth::refresh_account(m_app, m_client, m_account);
    }

private:
    asio::awaitable<Status> run_steps() {
        if (auto authorized = co_await authorize(); !authorized) {
            co_return authorized;
        }
        if (auto started = co_await set_up(); !started) {
            co_return started;
        }
        auto ready = co_await record_while_connecting();
        if (!ready) {
            co_return ready.error();
        }
        auto streamed = co_await stream(std::move(*ready));
        co_return streamed;
    }

    // The access token, and a microphone the permission state does not rule out.
    asio::awaitable<Status> authorize() {
        auto token = co_await auth::current_access_token(m_app, m_client, m_account);
        if (!token) {
            co_return token.error();
        }
        m_access_token = std::move(*token);
        if (m_permissions.microphone.get() == permissions::MicrophoneAccess::Unavailable) {
            co_return fail("Microphone setup is not complete. Open Voxlet and allow or test your "
                           "microphone first.");
        }
        co_return Status{};
    }

    // Checks the allowance, starts the capture and, beside it, the stream's set-up.
    asio::awaitable<Status> set_up() {
        m_settings = m_settings_state.values.get();
        const auto quota = m_account.quota.get();
        m_allowance_seconds = allowance_limit(quota ? std::optional(quota->reply) : std::nullopt);
        if (m_allowance_seconds == 0) {
            co_return fail("Your audio allowance is used up. Upgrade or wait until it resets.");
        }
        const auto executor = co_await asio::this_coro::executor;
        m_queue = audio::make_capture_queue(executor);
        m_capture.start(audio::CaptureRequest{.microphone = m_settings.microphone,
                                              .stop = active().stop,
                                              .events = m_queue,
                                              .cues = m_settings.sounds});
        m_capture_start = Clock::now();
        m_last_level_sent = m_capture_start;
        m_waiter.emplace(executor, m_queue, m_app.timings().audio_tick);
        m_buffer_capacity =
            std::min(m_allowance_seconds * bytes_per_second, connecting_buffer_limit);
        start_connecting(executor);
        co_return Status{};
    }

    // Runs `connect` on the session's executor; its outcome goes to the waiter. The session
    // waits for that outcome before it goes on or ends (see await_set_up_end), so the waiter and
    // the session outlive it.
    void start_connecting(const asio::any_io_executor& executor) {
        m_connecting = true;
        asio::co_spawn(
            executor,
            [this]() -> asio::awaitable<void> {
                // Awaited into a variable of its own: GCC 12 mishandles temporaries that live
                // across a co_await inside a call's arguments.
                SetupOutcome result = co_await connect();
                m_waiter->deliver_setup(std::make_shared<SetupOutcome>(std::move(result)));
            },
            [this](const std::exception_ptr& error) {
                if (error) {
                    // A bug in the set-up must not leave the session waiting for ever.
                    m_waiter->deliver_setup(
                        std::make_shared<SetupOutcome>(fail("Could not start dictation.")));
                }
            });
    }

    // Creates the dictation on the service, remembers it as pending, checks the stream address,
    // opens the stream and waits until the service is ready.
    asio::awaitable<SetupOutcome> connect() {
        auto created = co_await create_dictation(m_app, m_client, m_access_token,
                                                 active().request_id, m_settings.language);
        if (!created) {
            co_return created.error();
        }
        const auto id = created->id;
        set_pending_dictation(m_settings_state, m_dictation, id);
        if (cancelled()) {
            co_return co_await end_cancelled_set_up(id);
        }
        auto checked = check_stream_url(created->stream_url, id, m_app.addresses().api_base_url);
        if (!checked) {
            co_return checked.error();
        }
        auto opened = co_await open_stream(m_app, m_client, *checked, m_access_token);
        if (auto* failure = std::get_if<OpenStreamFailure>(&opened)) {
            if (failure->kind == OpenStreamFailure::Kind::ConnectionFailed) {
                co_await delete_service_dictation(m_app, m_client, m_access_token, id);
            }
            co_return failure->sentence;
        }
        auto connection = std::move(std::get<std::unique_ptr<DictationStream>>(opened));
        // The service may take its time to say it is ready. A cancel meanwhile, a quit among
        // them, ends the wait at once, so the dictation is deleted while a quit still waits for
        // the clean-up.
        auto ready = co_await (await_ready(*connection, m_app.timings().stream_ready) ||
                               close_once_cancelled(*connection));
        if (cancelled()) {
            connection.reset();
            co_return co_await end_cancelled_set_up(id);
        }
        if (auto& answer = std::get<0>(ready); !answer) {
            connection.reset();
            co_await delete_service_dictation(m_app, m_client, m_access_token, id);
            co_return answer.error();
        }
        co_return ReadyStream{.stream = std::move(connection),
                              .dictation_id = id,
                              .stream_limit = created->stream_limit};
    }

    // A set-up cancelled once the service holds the dictation: it is abandoned there and the
    // windows go back to idle.
    asio::awaitable<SetupOutcome> end_cancelled_set_up(const std::string& id) {
        co_await abandon(id);
        publish_snapshot(m_app, m_settings_state, m_dictation, DictationSnapshot::idle());
        co_return fail(recording_cancelled);
    }

    // Closes the connection once the dictation is cancelled, which ends any wait on it; looks as
    // often as the recording does. Ends without closing when the wait it stands beside ends.
    asio::awaitable<void> close_once_cancelled(DictationStream& connection) {
        asio::steady_timer timer(co_await asio::this_coro::executor);
        while (!cancelled()) {
            timer.expires_after(m_app.timings().audio_tick);
            if (auto [error] = co_await timer.async_wait(as_values); error) {
                co_return;
            }
        }
        net::drop_websocket(connection.socket());
    }

    // Keeps the audio in a buffer until the set-up has ended; answers the ready stream, or the
    // sentence that ends the dictation (a capture failure before a cancel before a set-up
    // failure).
    asio::awaitable<SetupOutcome> record_while_connecting() {
        std::shared_ptr<SetupOutcome> outcome;
        while (!outcome) {
            auto wakeup = co_await m_waiter->next();
            switch (wakeup.source) {
            case SessionWaiter::Source::Setup:
                outcome = std::move(wakeup.setup);
                m_connecting = false;
                break;
            case SessionWaiter::Source::Tick:
                if (cancelled()) {
                    stop();
                    m_buffer.clear();
                }
                break;
            case SessionWaiter::Source::Capture:
                (void)on_capture(*wakeup.event);
                break;
            }
        }
        // A set-up that failed may have done so before the capture said whether the microphone
        // opened: both can be ready at the same wake-up, and the capture thread may simply be
        // slower. A microphone that could not open is the failure the person can act on, so its
        // first report is awaited a moment longer.
        const auto report_limit = Clock::now() + capture_report_wait;
        while (!*outcome && !m_capture_reported && !cancelled() && Clock::now() < report_limit) {
            auto wakeup = co_await m_waiter->next();
            if (wakeup.source == SessionWaiter::Source::Capture) {
                (void)on_capture(*wakeup.event);
            }
        }
        if (m_capture_failure) {
            co_return *m_capture_failure;
        }
        if (cancelled()) {
            co_return fail(recording_cancelled);
        }
        if (!*outcome) {
            co_return outcome->error();
        }
        m_buffering = false;
        co_return std::move(**outcome);
    }

    // The buffered audio, then live audio up to the recording limit until the capture ends; then
    // the transcript and its delivery, unless the recording was cancelled or too short.
    asio::awaitable<Status> stream(ReadyStream ready) {
        auto& connection = *ready.stream;
        // The recording ends at what is left of the allowance even when the stream would take
        // more, so the limit shown while recording is the real one.
        m_limit = std::min(ready.stream_limit, m_allowance_seconds * bytes_per_second);
        const auto executor = co_await asio::this_coro::executor;
        const auto watchdog = watch_uploads(connection, executor, m_app.timings().frame_send);

        const std::vector<std::uint8_t> kept = std::move(m_buffer);
        const std::span<const std::uint8_t> buffered(kept);
        if (auto sent = co_await send(connection, *watchdog, buffered); !sent) {
            co_return sent;
        }
        // A cap on the wall clock in case the count of audio falls short of the limit.
        const auto wall_clock_cap = std::chrono::seconds(m_limit / bytes_per_second + 5);
        while (!m_capture_ended) {
            auto wakeup = co_await m_waiter->next();
            if (wakeup.source == SessionWaiter::Source::Tick) {
                if (!active().stop->load() && Clock::now() - m_capture_start > wall_clock_cap) {
                    stop();
                }
                if (cancelled()) {
                    co_return fail(recording_cancelled);
                }
            } else if (wakeup.source == SessionWaiter::Source::Capture) {
                const auto live = on_capture(*wakeup.event);
                if (m_capture_failure) {
                    co_return *m_capture_failure;
                }
                if (auto sent = co_await send(connection, *watchdog, live); !sent) {
                    co_return sent;
                }
            }
        }

        if (cancelled()) {
            co_await abandon(ready.dictation_id);
            co_return fail(recording_cancelled);
        }
        if (m_bytes_sent < shortest_dictation &&
            m_recording_until - m_recording_since >= silent_microphone_limit) {
            co_return fail(audio::messages::cannot_start);
        }
        if (m_bytes_sent < shortest_dictation) {
            co_await delete_service_dictation(m_app, m_client, m_access_token, ready.dictation_id);
            set_pending_dictation(m_settings_state, m_dictation, std::nullopt);
            publish_snapshot(
                m_app, m_settings_state, m_dictation,
                DictationSnapshot::idle("Hold the shortcut a little longer to record."));
            co_return Status{};
        }
        auto result = co_await await_transcript(connection, ready.dictation_id);
        if (!result) {
            co_return result.error();
        }
        co_return co_await deliver(ready.dictation_id, *result);
    }

    // Sends audio in frames up to the recording limit, and stops the recording once the limit
    // is reached. A cancel ends the sending before the next frame.
    asio::awaitable<Status> send(DictationStream& connection, UploadWatchdog& watchdog,
                                 std::span<const std::uint8_t> audio) {
        audio = audio.first(std::min<std::uint64_t>(audio.size(), m_limit - m_bytes_sent));
        while (!audio.empty()) {
            if (cancelled()) {
                co_return fail(recording_cancelled);
            }
            const auto frame = audio.first(std::min(audio.size(), max_frame_bytes));
            if (auto sent = co_await send_audio_frame(connection, frame, watchdog); !sent) {
                co_return sent;
            }
            m_bytes_sent += frame.size();
            audio = audio.subspan(frame.size());
            if (m_bytes_sent >= m_limit) {
                stop();
            }
        }
        co_return Status{};
    }

    // Ends the audio and waits for the transcript: from the stream, else by polling the service.
    asio::awaitable<Result<DictationResult>> await_transcript(DictationStream& connection,
                                                              const std::string& id) {
        publish_snapshot(m_app, m_settings_state, m_dictation, DictationSnapshot::transcribing(id));
        active().finishing.store(true);
        co_await send_finish(connection, m_app.timings().frame_send);

        const auto deadline = Clock::now() + m_app.timings().result_deadline;
        std::function<bool()> cancel_check = [active = m_start.active] {
            return active->cancelled.load();
        };
        const ResultWait wait{.deadline = deadline,
                              .ping_interval = m_app.timings().stream_ping,
                              .write_limit = m_app.timings().frame_send};
        auto awaited = co_await await_result(connection, wait, std::move(cancel_check));
        if (std::holds_alternative<StreamCancelled>(awaited)) {
            co_await delete_service_dictation(m_app, m_client, m_access_token, id);
            co_return fail(dictation_cancelled);
        }
        if (auto* arrived = std::get_if<DictationResult>(&awaited)) {
            co_return std::move(*arrived);
        }
        // Built before the co_await: GCC 12 destroys temporaries of an awaited expression twice.
        ResultPoll poll{.dictation_id = id, .deadline = deadline, .dictation = active()};
        auto polled = co_await poll_dictation_result(m_app, m_client, m_account, std::move(poll));
        co_return polled;
    }

    // Judges the service's result and delivers its text by the output setting. Typing and the
    // clipboard can wait for seconds on the display server or the user-interface thread, so the
    // delivery runs on the pool for blocking work, not on the worker that serves other tasks.
    asio::awaitable<Status> deliver(const std::string& id, const DictationResult& result) {
        set_pending_dictation(m_settings_state, m_dictation, std::nullopt);
        auto text = judge_result(result);
        if (!text) {
            co_return text.error();
        }
        if (cancelled()) {
            co_return fail(dictation_cancelled);
        }
        const auto delivery = co_await app::on_blocking_pool(m_app, [this, &text] {
            auto& platform = m_app.platform();
            return output::deliver_text(platform.keyboard, platform.clipboard,
                                        m_app.desktop_paths().typing, *text, m_settings.output,
                                        m_start.target_window, m_start.main_window_focused);
        });
        const auto outcome = telemetry::delivery_outcome(delivery);
        telemetry::send_usage_event(m_app, m_events, "dictation_delivered",
                                    {{"request_id", active().request_id},
                                     {"status", outcome.status},
                                     {"code", outcome.code},
                                     {"duration_ms", milliseconds_since(active().started_at)}});
        publish_snapshot(m_app, m_settings_state, m_dictation,
                         DictationSnapshot::success(id, *text, delivery, result.billed_seconds));
        co_return Status{};
    }

    // The one handler of the capture's reports. Answers the part of a chunk that is to be sent
    // now; while the stream is being set up, chunks go to the buffer instead.
    std::span<const std::uint8_t> on_capture(audio::CaptureEvent& event) {
        if (m_capture_ended) {
            return {};
        }
        if (auto* chunk = std::get_if<audio::capture::Chunk>(&event)) {
            if (!m_buffering) {
                return chunk->bytes;
            }
            if (!m_capture_failure && !cancelled()) {
                keep(chunk->bytes);
            }
        } else if (std::holds_alternative<audio::capture::Started>(event)) {
            m_capture_reported = true;
            m_recording_since = Clock::now();
            on_started();
        } else if (auto* level = std::get_if<audio::capture::Level>(&event)) {
            on_level(level->peak);
        } else if (auto* failed = std::get_if<audio::capture::Failed>(&event)) {
            m_capture_reported = true;
            m_capture_failure = failed->sentence;
            m_buffer.clear();
            stop();
        } else {
            m_capture_reported = true;
            on_stopped();
        }
        return {};
    }

    // Buffers audio up to the buffer's capacity; a full buffer stops the recording.
    void keep(const std::vector<std::uint8_t>& bytes) {
        const auto room =
            m_buffer_capacity - std::min<std::uint64_t>(m_buffer_capacity, m_buffer.size());
        const auto take = std::min<std::uint64_t>(room, bytes.size());
        m_buffer.insert(m_buffer.end(), bytes.begin(),
                        bytes.begin() + static_cast<std::ptrdiff_t>(take));
        if (m_buffer.size() >= m_buffer_capacity) {
            stop();
        }
    }

    void on_started() {
        permissions::grant_microphone(m_app, m_events, m_permissions);
        telemetry::send_usage_event(m_app, m_events, "dictation_capture_ready",
                                    {{"request_id", active().request_id},
                                     {"duration_ms", milliseconds_since(active().started_at)}});
        publish_snapshot(m_app, m_settings_state, m_dictation,
                         DictationSnapshot::recording(m_allowance_seconds, active().request_id));
    }

    void on_level(float peak) {
        const auto now = Clock::now();
        if (now - m_last_level_sent <= m_app.timings().audio_level_interval) {
            return;
        }
        m_last_level_sent = now;
        (void)m_app.shell().emit(app::events::audio_level,
                                 std::isfinite(peak) ? json(peak) : json(nullptr));
    }

    void on_stopped() {
        m_capture_ended = true;
        if (m_recording_since != Clock::time_point()) {
            m_recording_until = Clock::now();
        }
        if (!cancelled()) {
            publish_snapshot(m_app, m_settings_state, m_dictation, DictationSnapshot::uploading());
        }
    }

    // The set-up runs beside the recording and uses this session, so a session that a bug ends
    // before the set-up's outcome arrived waits for it: the recording stops, the capture's reports
    // are dropped, and a dictation the set-up created is pending, so report_failure abandons it.
    // The set-up's own time limits bound the wait.
    asio::awaitable<void> await_set_up_end() {
        stop();
        while (m_connecting) {
            auto wakeup = co_await m_waiter->next();
            if (wakeup.source == SessionWaiter::Source::Setup) {
                m_connecting = false;
            }
        }
    }

    // Ends a failed dictation: abandons what the service holds unless the audio is already
    // finishing (the result may still come and is recovered later), then tells the user.
    asio::awaitable<void> report_failure(const std::string& sentence) {
        if (!active().finishing.load()) {
            if (const auto pending = m_dictation.pending_id.get()) {
                co_await abandon(*pending);
            }
        }
        telemetry::send_usage_event(m_app, m_events, "dictation_client_failed",
                                    {{"request_id", active().request_id},
                                     {"status", "failed"},
                                     {"code", telemetry::classify_failure(sentence)}});
        publish_snapshot(m_app, m_settings_state, m_dictation, DictationSnapshot::error(sentence));
    }

    // Deletes the dictation on the service and forgets it as pending. When the program is ending
    // and the service did not confirm the delete, the id stays pending: the service may still
    // bill its audio, so the next start offers to recover or discard it.
    asio::awaitable<void> abandon(const std::string& dictation_id) {
        const auto deleted =
            co_await delete_service_dictation(m_app, m_client, m_access_token, dictation_id);
        if (deleted == Deleted::Confirmed || !active().program_ending.load()) {
            set_pending_dictation(m_settings_state, m_dictation, std::nullopt);
        }
    }

    // However the session ends, a bug included, the recording stops, a capture run blocked on a
    // full queue is released (it must not wait for a session that has gone) and the dictation
    // slot is freed, so later starts are not refused until a restart.
    void release() {
        if (m_released) {
            return;
        }
        m_released = true;
        stop();
        if (m_queue) {
            m_queue->close();
        }
        m_dictation.active.with([&](auto& current) {
            if (current == m_start.active) {
                current.reset();
            }
        });
        active().released.complete();
    }

    ActiveDictation& active() const { return *m_start.active; }
    [[nodiscard]] bool cancelled() const { return active().cancelled.load(); }
    void stop() const { active().stop->store(true); }

    app::App& m_app;
    api::ServiceClient& m_client;
    const settings::SettingsState& m_settings_state;
    auth::AuthState& m_account;
    telemetry::UsageEvents& m_events;
    permissions::PermissionsState& m_permissions;
    DictationState& m_dictation;
    CaptureSource& m_capture;
    SessionStart m_start;
    std::string m_access_token;
    settings::Settings m_settings;
    std::uint64_t m_allowance_seconds = 0;

    std::shared_ptr<audio::CaptureQueue> m_queue;
    std::optional<SessionWaiter> m_waiter;
    bool m_connecting = false; // the set-up runs and has not delivered its outcome
    Clock::time_point m_capture_start;
    Clock::time_point m_last_level_sent;
    bool m_capture_reported = false;
    bool m_capture_ended = false;
    // When the capture reported `Started` and then `Stopped`; both stay unset for a run that never
    // started.
    Clock::time_point m_recording_since;
    Clock::time_point m_recording_until;
    std::optional<Sentence> m_capture_failure;

    bool m_buffering = true;
    std::uint64_t m_buffer_capacity = 0;
    std::vector<std::uint8_t> m_buffer;
    std::uint64_t m_limit = 0;
    std::uint64_t m_bytes_sent = 0;
    bool m_released = false;
};

asio::awaitable<void> run_session(Collaborators with, SessionStart start) {
    Session session(with, std::move(start));
    co_await session.run();
}

// Every operation of the stream converts the session's executor to one that tracks work, a few
// times per audio chunk. A strand over the type-erased executor converts the inner one as well,
// and neither fits in the type-erased executor's own storage. A strand over the runtime's own
// executor type converts only itself, and over an io_context's executor (the runtime's, but on
// Windows) it fits in place, so the conversions allocate nothing.
asio::any_io_executor session_strand(const asio::any_io_executor& executor) {
    if (const auto* workers = executor.target<asio::io_context::executor_type>()) {
        return asio::make_strand(*workers);
    }
    if (const auto* pool = executor.target<asio::thread_pool::executor_type>()) {
        return asio::make_strand(*pool);
    }
    return asio::make_strand(executor);
}

} // namespace

void start_session(const Collaborators& with, SessionStart start) {
    // One strand per dictation: the session, its set-up and its stream never run at once.
    auto strand = session_strand(with.app.executor());
    asio::co_spawn(strand, run_session(with, std::move(start)),
                   app::log_task_failure("the dictation session"));
}

} // namespace voxlet::dictation
