/*
 * Closes a result that waits for a manual copy. Settling changes the shared state under its locks
 * and returns a sequence number; finishing takes that number to the UI thread and updates the
 * windows only if no newer snapshot was counted meanwhile.
 */
#include "dictation/manual_result.h"

#include "app/app.h"
#include "app/events.h"
#include "dictation/snapshot.h"

namespace voxlet::dictation {

Settled settle_manual_result(DictationState& dictation, const DictationSnapshot& result,
                             ManualClose how) {
    return dictation.current_snapshot.with([&](DictationSnapshot& current) -> Settled {
        if (!manual_copy_pending(current) || current.id != result.id) {
            return {};
        }
        dictation.last_result.with([&](std::optional<DictationSnapshot>& last) {
            if (!last) {
                return;
            }
            if (how == ManualClose::Copied) {
                last->delivery.copied = true;
            } else {
                last->delivery.message = output::DeliveryMessage::ManualClosed;
            }
        });
        current = DictationSnapshot::idle();
        // fetch_add returns the old count, so 4 becomes sequence 5; a later snapshot makes it 6
        // and the posted update is skipped.
        return Settled{.done = true, .sequence = dictation.snapshot_sequence.fetch_add(1) + 1};
    });
}

// The posted task holds references, so `app` and `dictation` must outlive it.
void finish_manual_result(app::App& app, const DictationState& dictation, std::uint64_t sequence) {
    app.shell().post_to_ui([&app, &dictation, sequence] {
        if (dictation.snapshot_sequence.load() != sequence) {
            return;
        }
        (void)app.shell().emit(app::events::dictation_state, to_json(DictationSnapshot::idle()));
        (void)app.shell().hide(app::overlay_window);
    });
}

} // namespace voxlet::dictation
