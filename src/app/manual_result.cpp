/*
 * Closes a result that is waiting to be copied by hand, in two steps. settle_manual_result changes
 * the stored state and returns a sequence number; finish_manual_result takes that number and
 * brings the windows in line on the user-interface thread.
 */
#include "app/manual_result.h"

#include "app/app.h"
#include "app/events.h"
#include "dictation/snapshot.h"

namespace voxlet::app {

Settled settle_manual_result(App& app, const nlohmann::json& result, ManualClose how) {
    auto& state = app.state();
    return state.current_snapshot.with([&](nlohmann::json& current) -> Settled {
        // A missing id reads as null on either side, so two results without ids count as the same
        // one.
        if (!dictation::manual_copy_pending(current) ||
            current.value("id", nlohmann::json()) != result.value("id", nlohmann::json())) {
            return {};
        }
        // Taken inside the current snapshot's lock, which is the order AppState lays down.
        state.last_result.with([&](std::optional<nlohmann::json>& last) {
            // Without a delivery object the last result stays as it is, but the current snapshot
            // still becomes idle.
            if (!last || !(*last)["delivery"].is_object()) {
                return;
            }
            if (how == ManualClose::Copied) {
                (*last)["delivery"]["copied"] = true;
            } else {
                (*last)["delivery"]["message"] = "manual_closed";
            }
        });
        current = nlohmann::json{{"phase", "idle"}};
        // fetch_add returns the old value: with 7 stored, the counter becomes 8 and 8 is returned.
        return Settled{.done = true, .sequence = state.snapshot_sequence.fetch_add(1) + 1};
    });
}

void finish_manual_result(App& app, std::uint64_t sequence) {
    app.shell().post_to_ui([&app, sequence] {
        // A different number means a newer snapshot has taken over, and its display must not be
        // reset or hidden.
        if (app.state().snapshot_sequence.load() != sequence) {
            return;
        }
        (void)app.shell().emit(events::dictation_state, nlohmann::json{{"phase", "idle"}});
        (void)app.shell().hide(overlay_window);
    });
}

} // namespace voxlet::app
