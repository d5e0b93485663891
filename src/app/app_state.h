#pragma once

#include "base/guarded.h"
#include "domain/settings.h"

namespace voxlet::app {

// The state not yet given to its feature: the settings. Their lock is held only for copies and
// swaps and across the settings file write, never together with another.
struct AppState {
    explicit AppState(settings::Settings loaded);

    Guarded<settings::Settings> settings;
};

} // namespace voxlet::app
