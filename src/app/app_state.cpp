/*
 * Moves the executor into the session lock and the loaded settings into their guard.
 */
#include "app/app_state.h"

namespace voxlet::app {

AppState::AppState(boost::asio::any_io_executor executor, settings::Settings loaded)
    : session_lock(std::move(executor)), settings(std::move(loaded)) {}

} // namespace voxlet::app
