#include "auth/commands.h"

#include "app/typed_commands.h"
#include "auth/account_refresh.h"
#include "auth/sign_in.h"

namespace voxlet::auth {

std::vector<app::Command> auth_commands(api::ServiceClient& client, AuthState& account,
                                        telemetry::UsageEvents& events) {
    return {
        app::sync_command("start_login",
                          [&client, &account, &events](app::App& app) {
                              return start_sign_in(app, client, account, events);
                          }),
        app::async_command(
            "refresh_quota",
            [&client, &account](app::App& app) { return refresh_account(app, client, account); }),
    };
}

} // namespace voxlet::auth
