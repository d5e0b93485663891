/*
 * Moves the loaded settings into the guarded member that holds them.
 */
#include "app/app_state.h"

namespace voxlet::app {

AppState::AppState(settings::Settings loaded) : settings(std::move(loaded)) {}

} // namespace voxlet::app
