#pragma once

#include "base/result.h"

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

// Starts a dictation unless a guard refuses it; a start while one runs does nothing.
Status start_dictation(app::App& app);

} // namespace voxlet::dictation
