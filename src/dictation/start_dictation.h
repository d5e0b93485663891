#pragma once

#include "base/result.h"
#include "dictation/capture_source.h"
#include "dictation/dictation_state.h"
#include "permissions/permissions_state.h"

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

// Starts a dictation recording from `capture` unless a guard refuses it (a microphone check in
// `permissions`, a result waiting in `dictation` among them); a start while one runs does nothing.
Status start_dictation(app::App& app, permissions::PermissionsState& permissions,
                       DictationState& dictation, CaptureSource& capture);

} // namespace voxlet::dictation
