/*
 * Starts a dictation in two stages. Under the active-dictation lock it runs the guards and stores
 * the new dictation; after the lock is released it collects what the session needs, publishes the
 * connecting snapshot and hands over to the session.
 */
#include "dictation/dictations.h"

#include "app/app.h"
#include "base/uuid.h"
#include "dictation/publish_snapshot.h"
#include "dictation/session.h"
#include "dictation/snapshot.h"

namespace voxlet::dictation {

Status Dictations::start() {
    auto& app = m_with.app;
    const auto& permissions = m_with.permissions;
    auto& dictation = m_with.state;
    if (permissions.check_running.load()) {
        return fail("Finish microphone setup before starting a dictation.");
    }
    // The active-dictation lock spans the checks and the store, so racing starts make one
    // dictation.
    auto started = dictation.active.with(
        [&](std::shared_ptr<ActiveDictation>& active) -> Result<std::shared_ptr<ActiveDictation>> {
            // An empty pointer in a successful result means one is already running, which start()
            // answers with success. Tested before the other guards, so a repeated start gets no
            // error sentence.
            if (active) {
                return std::shared_ptr<ActiveDictation>();
            }
            if (manual_copy_pending(dictation.current_snapshot.get())) {
                return fail("Copy or close the current result before starting another dictation.");
            }
            if (dictation.pending_id.get()) {
                return fail(
                    "Recover or discard the pending result before starting another recording.");
            }
            active = std::make_shared<ActiveDictation>();
            active->request_id = make_uuid_v4();
            active->started_at = std::chrono::steady_clock::now();
            return active;
        });
    if (!started) {
        return started.error();
    }
    if (!*started) {
        return {};
    }
    SessionStart start{
        .active = *started, .target_window = std::nullopt, .main_window_focused = false};
    // The focused window is looked up only when the output setting inserts text; otherwise the
    // session gets no target.
    const auto output = m_with.settings.values.get().output;
    if (output == settings::Output::Insert || output == settings::Output::Both) {
        start.target_window = app.platform().keyboard.focused_window();
    }
    const auto focused = app.shell().is_focused(app::main_window);
    // A focus query that yields no value counts as not focused.
    start.main_window_focused = focused && *focused;

    // Published before the session starts, so the connecting snapshot precedes those the session
    // publishes.
    publish_snapshot(app, m_with.settings, dictation,
                     DictationSnapshot::connecting(start.active->request_id));
    start_session(m_with, std::move(start));
    return {};
}

} // namespace voxlet::dictation
