#pragma once

#include "base/result.h"
#include "domain/settings.h"
#include "program/application.h"

namespace voxlet::program {

// Validates and applies new settings: registers a changed shortcut, switches start at login,
// writes the file and tells the windows. Any failure puts everything back as it was.
Result<settings::Settings> save_settings(Application& application, settings::Settings next);

} // namespace voxlet::program
