#pragma once

#include "platform/shell.h"

#include <atomic>
#include <cstdint>

namespace voxlet::app {

class App;

struct OverlayPlacement {
    int x;
    int y;
};

// Where the overlay goes on a monitor: centred at the bottom of its work area, 32 logical pixels
// above the edge, in physical pixels.
OverlayPlacement overlay_placement(const platform::Monitor& monitor, bool expanded);

// Hides the overlay after the overlay delay, unless a newer snapshot was stored meanwhile: the
// snapshot counter `latest` (which must outlive the delay) still reads `sequence` then.
void schedule_overlay_hide(App& app, const std::atomic<std::uint64_t>& latest,
                           std::uint64_t sequence);

} // namespace voxlet::app
