/*
 * Registers the quota refresh as an asynchronous command; its handler ignores the JSON arguments
 * it receives.
 */
#include "auth/auth_commands.h"

#include "auth/account_refresh.h"

namespace voxlet::auth {

std::vector<app::Command> auth_commands() {
    return {
        {"refresh_quota", {}, app::AsyncHandler([](app::App& app, const nlohmann::json&) {
             return refresh_account(app);
         })},
    };
}

} // namespace voxlet::auth
