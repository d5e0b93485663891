#include "dictation/session_context.h"

#include "api/service_client.h"
#include "app/app.h"
#include "app/events.h"
#include "dictation/allowance.h"
#include "dictation/pending_result.h"
#include "dictation/publish_snapshot.h"
#include "dictation/service_dictation.h"
#include "dictation/stream_url.h"
#include "permissions/permissions.h"
#include "telemetry/usage_events.h"

#include <cmath>

namespace voxlet::dictation {

namespace asio = boost::asio;
using nlohmann::json;

namespace {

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
    if (now - last_level_sent <= app.timings().audio_level_interval) {
        return;
    }
    last_level_sent = now;
    (void)app.shell().emit(app::events::audio_level,
                           std::isfinite(peak) ? json(peak) : json(nullptr));
}

void SessionContext::on_stopped() {
    capture_ended = true;
    if (!cancelled()) {
        publish_snapshot(app, DictationSnapshot::uploading());
    }
}

asio::awaitable<void> SessionContext::abandon(const std::string& dictation_id) {
    const auto deleted = co_await delete_service_dictation(app, access_token, dictation_id);
    if (deleted == Deleted::Confirmed || !active->program_ending.load()) {
        set_pending_dictation(app, std::nullopt);
    }
}

asio::awaitable<SetupOutcome> set_up_stream(SessionContext& context) {
    auto& app = context.app;
    auto created = co_await create_dictation(app, context.access_token, context.active->request_id,
                                             context.settings.language);
    if (!created) {
        co_return created.error();
    }
    const auto id = (*created)["id"].get<std::string>();
    set_pending_dictation(app, id);
    if (context.cancelled()) {
        co_await context.abandon(id);
        publish_snapshot(app, DictationSnapshot::idle());
        co_return fail(recording_cancelled);
    }
    const auto stream_url = created->contains("stream_url") ? (*created)["stream_url"] : json();
    auto checked = check_stream_url(stream_url, id, app.addresses().api_base_url);
    if (!checked) {
        co_return checked.error();
    }
    auto opened = co_await open_stream(app, *checked, context.access_token);
    if (auto* failure = std::get_if<OpenStreamFailure>(&opened)) {
        if (failure->kind == OpenStreamFailure::Kind::ConnectionFailed) {
            co_await delete_service_dictation(app, context.access_token, id);
        }
        co_return failure->sentence;
    }
    auto stream = std::move(std::get<std::unique_ptr<DictationStream>>(opened));
    if (auto ready = co_await await_ready(*stream, app.timings().stream_ready); !ready) {
        stream.reset();
        co_await delete_service_dictation(app, context.access_token, id);
        co_return ready.error();
    }
    co_return ReadyStream{.stream = std::move(stream),
                          .dictation_id = id,
                          .stream_limit = stream_limit_bytes(*created)};
}

} // namespace voxlet::dictation
