#include "auth/sign_in.h"

#include "app/app.h"
#include "auth/account_state.h"

namespace voxlet::auth {

void start_sign_in_task(app::App& app) {
    // The browser sign-in arrives with the service client; until then it ends at once.
    app.state().connecting.store(false);
    publish_account_state(app, std::string("Signing in is not available in this build."));
}

void start_restore_sign_in(app::App&) {}

} // namespace voxlet::auth
