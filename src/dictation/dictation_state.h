#pragma once

#include "base/guarded.h"
#include "dictation/active_dictation.h"
#include "dictation/dictation_snapshot.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace voxlet::dictation {

// The dictation feature's state. Each member has its own lock or is atomic; locks are held only
// for copies and swaps. Where two are held together the order is: active dictation, then current
// snapshot, then last result.
struct DictationState {
    // A dictation whose result did not arrive; no new recording starts until it is recovered or
    // discarded. Mirrored in "pending-result.json" by set_pending_dictation.
    Guarded<std::optional<std::string>> pending_id;
    // The one dictation (or recovery) that runs; the lock makes racing starts one dictation.
    Guarded<std::shared_ptr<ActiveDictation>> active;
    Guarded<DictationSnapshot> current_snapshot;
    Guarded<std::optional<DictationSnapshot>> last_result;
    // Counts the stored snapshots, so a delayed window action can tell whether a newer one exists.
    std::atomic<std::uint64_t> snapshot_sequence{0};
};

} // namespace voxlet::dictation
