#include "dictation/publish_snapshot.h"

#include "app/app.h"
#include "app/events.h"
#include "app/failure_notice.h"
#include "app/overlay.h"
#include "dictation/snapshot.h"

namespace voxlet::dictation {

namespace {

// Sizes, places and shows the overlay for a snapshot, or hides it. Runs on the user-interface
// thread; failures of window operations are ignored.
void update_windows(app::App& app, const DictationSnapshot& snapshot) {
    auto& shell = app.shell();
    if (shell.has_window(app::main_window)) {
        (void)shell.set_title(app::main_window, window_title_for(snapshot));
    }
    if (!shell.has_window(app::overlay_window)) {
        return;
    }
    if (!overlay_shows(snapshot)) {
        (void)shell.hide(app::overlay_window);
        return;
    }
    const bool expanded = manual_copy_pending(snapshot);
    const auto size = expanded ? app::overlay_expanded : app::overlay_compact;
    (void)shell.set_inner_size(app::overlay_window, size.width, size.height);

    const bool connecting = snapshot.phase == DictationPhase::Connecting;
    auto monitor = connecting ? std::nullopt : shell.current_monitor(app::overlay_window);
    if (!monitor) {
        monitor = shell.monitor_under_pointer();
    }
    if (!monitor) {
        monitor = shell.current_monitor(app::overlay_window);
    }
    if (monitor) {
        const auto place = app::overlay_placement(*monitor, expanded);
        (void)shell.set_position(app::overlay_window, place.x, place.y);
    }
    (void)shell.show(app::overlay_window);
    (void)shell.set_click_through(app::overlay_window, false);
}

} // namespace

void publish_snapshot(app::App& app, const settings::SettingsState& settings,
                      DictationState& dictation, const DictationSnapshot& snapshot) {
    // Sequence, store and event are taken together so the windows receive snapshots in the order
    // they were stored, and a delayed action can tell whether anything newer exists.
    const std::uint64_t sequence = dictation.current_snapshot.with([&](DictationSnapshot& current) {
        const std::uint64_t next = dictation.snapshot_sequence.fetch_add(1) + 1;
        current = snapshot;
        if (snapshot.phase == DictationPhase::Success) {
            dictation.last_result.set(snapshot);
        }
        (void)app.shell().emit(app::events::dictation_state, to_json(snapshot));
        return next;
    });
    app.shell().post_to_ui([&app, snapshot] { update_windows(app, snapshot); });
    // The overlay's error line is short and gone after a moment; a person working elsewhere still
    // learns why the dictation failed. A cancel (the person's own, or the quit's) is no failure
    // to tell them about.
    if (snapshot.phase == DictationPhase::Error && snapshot.message) {
        const auto active = dictation.active.get();
        if (!active || !active->cancelled.load()) {
            app::notify_failure(app, settings.values, *snapshot.message);
        }
    }

    if (snapshot.phase == DictationPhase::Error ||
        (snapshot.phase == DictationPhase::Success && !manual_copy_pending(snapshot))) {
        app::schedule_overlay_hide(app, dictation.snapshot_sequence, sequence);
    }
}

} // namespace voxlet::dictation
