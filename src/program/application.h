#pragma once

#include "app/app.h"
#include "permissions/permissions_state.h"
#include "shortcuts/shortcuts_state.h"

namespace voxlet::program {

// The program as make_app composes it: the application handle and the state each feature owns.
// A feature reaches another's state only through what its functions are given.
struct Application {
    explicit Application(app::App handle) : app(std::move(handle)) {}
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    app::App app;
    permissions::PermissionsState permissions;
    shortcuts::ShortcutsState shortcuts;
};

} // namespace voxlet::program
