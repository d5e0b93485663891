#pragma once

#include "dictation/dictation_state.h"

#include <cstdint>

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

struct Settled {
    bool done = false;
    std::uint64_t sequence = 0;
};

enum class ManualClose { Copied, Closed };

// Closes a result waiting for a manual copy in `dictation`: marks the last result copied or
// closed and makes the current snapshot idle. Sends nothing; finish_manual_result tells the
// windows.
Settled settle_manual_result(DictationState& dictation, const DictationSnapshot& result,
                             ManualClose how);

// Posts to the user-interface thread: if nothing newer was stored since `sequence`, sends the idle
// snapshot to every window and hides the overlay.
void finish_manual_result(app::App& app, const DictationState& dictation, std::uint64_t sequence);

} // namespace voxlet::dictation
