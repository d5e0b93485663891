#include "auth/auth_commands.h"

#include "auth/account_refresh.h"
#include "auth/sign_out.h"

namespace voxlet::auth {

std::vector<app::Command> auth_commands() {
    return {
        {"refresh_quota", {}, app::AsyncHandler([](app::App& app, nlohmann::json) {
             return refresh_account(app);
         })},
        {"sign_out", {}, app::AsyncHandler([](app::App& app, nlohmann::json) {
             return sign_out(app);
         })},
    };
}

} // namespace voxlet::auth
