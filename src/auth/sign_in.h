#pragma once

#include <functional>

namespace voxlet::app {
class App;
}

namespace voxlet::auth {

// Starts the browser sign-in on the runtime without waiting for it. The `connecting` flag is
// already set; the task clears it when it ends and publishes `account-state` with the outcome.
void start_sign_in_task(app::App& app);

// Restores the stored sign-in at start-up and then refreshes the account periodically. Started
// once, never awaited. `when_restored`, if given, runs on the user-interface thread once the
// restore has ended, whatever its outcome.
void start_restore_sign_in(app::App& app, std::function<void()> when_restored = {});

} // namespace voxlet::auth
