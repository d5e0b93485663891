#pragma once

#include "api/service_client.h"
#include "app/app.h"
#include "auth/access_token.h"
#include "auth/auth_state.h"
#include "dictation/capture_source.h"
#include "dictation/dictation_state.h"
#include "dictation/dictations.h"
#include "permissions/permissions_state.h"
#include "settings/settings_state.h"
#include "shortcuts/shortcuts_state.h"
#include "telemetry/usage_events.h"

#include <memory>

namespace voxlet::program {

// The program as make_app composes it: the application handle, the one client for the service, the
// state each feature owns, where dictations take their audio from and what starts them. A feature
// reaches another's state, and the service, only through what its functions are given.
struct Application {
    Application(app::App handle, api::ServiceClient client,
                std::shared_ptr<dictation::CaptureSource> capture)
        : app(std::move(handle)), service_client(std::move(client)), account(app.executor()),
          usage_events([this] { return auth::valid_token_now(account); }, service_client),
          capture_source(std::move(capture)) {}
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    app::App app;
    // Shared by every task that talks to the service: one pool of connections, one TLS setting.
    api::ServiceClient service_client;
    settings::SettingsState settings;
    auth::AuthState account;
    // Declared after the account, whose session gives the events their token, and the client
    // they are sent with.
    telemetry::UsageEvents usage_events;
    permissions::PermissionsState permissions;
    shortcuts::ShortcutsState shortcuts;
    dictation::DictationState dictation;
    // Never empty. Tests and benchmarks give another source at composition, or before a
    // dictation starts.
    std::shared_ptr<dictation::CaptureSource> capture_source;
    // What every starter (the page, the shortcut, the command line) starts a dictation with.
    dictation::Dictations dictations{dictation::Collaborators{.app = app,
                                                              .client = service_client,
                                                              .settings = settings,
                                                              .account = account,
                                                              .events = usage_events,
                                                              .permissions = permissions,
                                                              .state = dictation,
                                                              .capture = capture_source}};
};

} // namespace voxlet::program
