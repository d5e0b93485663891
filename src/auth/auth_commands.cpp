#include "auth/auth_commands.h"

#include "auth/account_refresh.h"

namespace voxlet::auth {

std::vector<app::Command> auth_commands(api::ServiceClient& client, AuthState& account) {
    return {
        {"refresh_quota",
         {},
         app::AsyncHandler([&client, &account](app::App& app, const nlohmann::json&) {
             return refresh_account(app, client, account);
         })},
    };
}

} // namespace voxlet::auth
