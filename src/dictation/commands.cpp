/*
 * Builds the tables of named commands through which dictation is driven, and the typed arguments
 * some of them take. Each argument type pairs a declaration of its members with a decode step that
 * turns the JSON into a struct, which the handler then receives. The handlers keep no state of
 * their own: they work on one shared `DictationState`, and a result waiting for a manual copy is
 * closed in two steps, settled first and finished only when the settling reports it is done.
 * Copying alone moves to the blocking pool.
 */
#include "dictation/commands.h"

#include "app/app.h"
#include "app/app_config.h"
#include "app/typed_commands.h"
#include "dictation/manual_result.h"
#include "dictation/publish_snapshot.h"
#include "dictation/recovery.h"
#include "dictation/snapshot.h"
#include "dictation/stop_active_dictation.h"
#include "output/clipboard_write.h"
#include "telemetry/usage_events.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace voxlet::dictation {

namespace asio = boost::asio;
using nlohmann::json;

std::vector<app::ArgSpec> CopyResultArguments::declared() {
    return {{"resultId", app::ArgType::Text, app::ArgPresence::Optional}};
}

Result<CopyResultArguments> CopyResultArguments::decode(const json& args) {
    CopyResultArguments decoded;
    // A missing member and an explicit null both leave `result_id` empty, which later means "copy
    // whatever result is last".
    if (const auto wanted = args.find("resultId"); wanted != args.end() && !wanted->is_null()) {
        decoded.result_id = wanted->get<std::string>();
    }
    return decoded;
}

std::vector<app::ArgSpec> DismissResultArguments::declared() {
    return {{"resultId", app::ArgType::Text}};
}

Result<DismissResultArguments> DismissResultArguments::decode(const json& args) {
    // `args` is const, so indexing cannot add a missing member: `resultId` must be present and a
    // string before this runs, as `declared` demands.
    return DismissResultArguments{.result_id = args["resultId"].get<std::string>()};
}

std::vector<app::ArgSpec> PublishSnapshotArguments::declared() {
    return {{"snapshot", app::ArgType::Object}};
}

Result<PublishSnapshotArguments> PublishSnapshotArguments::decode(const json& args) {
    if (!args["snapshot"].is_object()) {
        return fail("The snapshot must be an object.");
    }
    // A snapshot that does not parse ends here, and the parser's own sentence goes back to the
    // caller unchanged.
    auto snapshot = snapshot_from_json(args["snapshot"]);
    if (!snapshot) {
        return snapshot.error();
    }
    return PublishSnapshotArguments{.snapshot = std::move(*snapshot)};
}

namespace {

Status clear_result(app::App& app, const settings::SettingsState& settings, DictationState& state) {
    if (state.active.get()) {
        return fail("Finish or cancel your dictation before clearing the result.");
    }
    // The text goes before the idle snapshot is published, so a copy requested in reaction to that
    // snapshot finds no old result.
    state.last_result.set(std::nullopt);
    publish_snapshot(app, settings, state, DictationSnapshot::idle());
    return {};
}

Status dismiss_overlay_result(app::App& app, DictationState& state, const std::string& result_id) {
    // Holding the active-dictation lock keeps a new dictation from starting while we settle.
    return state.active.with([&](auto&) -> Status {
        const auto current = state.current_snapshot.get();
        // Both tests are needed: with result "b" waiting, a late dismissal of "a" must fail and
        // leave "b" alone.
        if (manual_copy_pending(current) && current.id == result_id) {
            // Settling yields the sequence that finishing needs. When it reports not done,
            // finishing is skipped and the dismissal still counts as a success.
            const auto settled = settle_manual_result(state, current, ManualClose::Closed);
            if (settled.done) {
                finish_manual_result(app, state, settled.sequence);
            }
            return {};
        }
        return fail("This result is no longer waiting to be copied.");
    });
}

// Copies the last result's text; with an id, only if that result is still the last one.
Status copy_result(app::App& app, telemetry::UsageEvents& events, DictationState& state,
                   const std::optional<std::string>& result_id) {
    // A local copy, so the id check, the clipboard write and the settling all see the same result
    // even if a newer one arrives meanwhile.
    const auto last = state.last_result.get();
    if (!last) {
        return fail("There is no text to copy yet.");
    }
    // A last result with an empty id matches no requested id, not even an empty one; it can be
    // copied only by a request without an id.
    if (result_id && (last->id.empty() || last->id != *result_id)) {
        return fail("The result changed. Copy the current text instead.");
    }
    const std::string copied_text = last->text;
    const auto written = output::write_clipboard_text(app.platform().clipboard, copied_text);
    // Sent before the early return below, so failed copies are reported too. The event carries a
    // status and a code, never the copied text.
    telemetry::send_usage_event(app, events, "clipboard_copy",
                                written ? json{{"status", "copied"}, {"code", "none"}}
                                        : json{{"status", "failed"}, {"code", "clipboard_failed"}});
    if (!written) {
        return written.error();
    }
    // Reached only after a successful write: a failed copy does not settle the result, so it is
    // not marked as copied.
    const auto settled = settle_manual_result(state, *last, ManualClose::Copied);
    if (settled.done) {
        finish_manual_result(app, state, settled.sequence);
    }
    return {};
}

// A coroutine with its arguments by value, so they live in its own frame on the other pool.
asio::awaitable<Status> copy_result_task(app::App& app, telemetry::UsageEvents& events,
                                         DictationState& state,
                                         std::optional<std::string> result_id) {
    auto copied = copy_result(app, events, state, result_id);
    co_return copied;
}

} // namespace

// The handlers capture references, so `dictations` and its collaborators must outlive the returned
// commands.
std::vector<app::Command> dictation_commands(Dictations& dictations) {
    const auto& with = dictations.collaborators();
    auto& state = with.state;
    return {
        app::sync_command("start_dictation", [&dictations] { return dictations.start(); }),
        app::sync_command("stop_dictation",
                          [&state] {
                              stop_active_dictation(state, StopKind::Stop);
                              // What the stop found is not looked at, so the command reports
                              // success either way; the same holds for cancel.
                              return Status{};
                          }),
        app::sync_command("cancel_dictation",
                          [&state] {
                              stop_active_dictation(state, StopKind::Cancel);
                              return Status{};
                          }),
        app::sync_command<DismissResultArguments>(
            "dismiss_overlay_result",
            [&state](app::App& app, const DismissResultArguments& args) {
                return dismiss_overlay_result(app, state, args.result_id);
            }),
        app::sync_command(
            "clear_result",
            [&with](app::App& app) { return clear_result(app, with.settings, with.state); }),
        // Asynchronous, on the pool for blocking work: the clipboard write waits for the
        // user-interface thread, so it must not run there nor hold up the runtime's workers.
        app::async_command<CopyResultArguments>(
            "copy_result",
            [&with](app::App& app, const CopyResultArguments& args) -> asio::awaitable<Status> {
                // Calling the coroutine only copies the id into its frame; its body starts once it
                // is spawned on the blocking executor.
                auto task = copy_result_task(app, with.events, with.state, args.result_id);
                // This handler is suspended, not blocked, during the copy and then resumes on its
                // own executor.
                auto copied = co_await asio::co_spawn(app.blocking_executor(), std::move(task),
                                                      asio::use_awaitable);
                co_return copied;
            }),
        app::async_command("recover_result",
                           [&with](app::App& app) {
                               return recover_result(app, with.client, with.settings, with.account,
                                                     with.state);
                           }),
        app::async_command("discard_result",
                           [&with](app::App& app) {
                               return discard_result(app, with.client, with.settings, with.account,
                                                     with.state);
                           }),
    };
}

// `settings` and `state` are captured by reference and must outlive the returned commands.
std::vector<app::Command> automation_commands(const settings::SettingsState& settings,
                                              DictationState& state) {
    // A released program has no test commands, whatever its environment asks.
    if (!app::development_build()) {
        return {};
    }
    return {
        app::sync_command<PublishSnapshotArguments>(
            "test_publish_snapshot",
            [&settings, &state](app::App& app, const PublishSnapshotArguments& args) {
                // The snapshot was already parsed by `PublishSnapshotArguments::decode`, so a
                // malformed one never gets this far.
                publish_snapshot(app, settings, state, args.snapshot);
                return Status{};
            }),
    };
}

} // namespace voxlet::dictation
