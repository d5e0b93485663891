#pragma once

#include "platform/shell.h"

#include <cmath>

namespace voxlet::platform {

// A monitor's work area as Windows reports it: edges in physical pixels, right and bottom
// exclusive.
struct WorkArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Windows counts 96 dots per inch as scale 1; a monitor that reports nothing is taken at that.
inline double scale_for_dpi(unsigned dpi) {
    return dpi == 0 ? 1.0 : static_cast<double>(dpi) / 96.0;
}

// Logical pixels (what the configuration and the overlay's sizes are in) as physical ones.
inline int to_physical(int logical, double scale) {
    return static_cast<int>(std::lround(static_cast<double>(logical) * scale));
}

inline Monitor monitor_from(const WorkArea& area, unsigned dpi) {
    return Monitor{area.left, area.top, area.right - area.left, area.bottom - area.top,
                   scale_for_dpi(dpi)};
}

} // namespace voxlet::platform
