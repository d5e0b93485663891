#include "auth/account_state.h"

#include "app/app.h"
#include "app/events.h"

namespace voxlet::auth {

nlohmann::json account_state_payload(const AuthState& account, bool connected) {
    const auto quota = account.quota.get();
    const auto error = account.account_error.get();
    return nlohmann::json{
        {"connected", connected},
        {"connecting", account.connecting.load()},
        {"quota", quota ? quota->reply : nlohmann::json(nullptr)},
        {"error", error ? nlohmann::json(*error) : nlohmann::json(nullptr)},
    };
}

void publish_account_state(app::App& app, AuthState& account, std::optional<std::string> error) {
    account.account_error.set(std::move(error));
    bool connected = true;
    if (account.session_lock.try_lock()) {
        connected = account.session.has_value();
        account.session_lock.unlock();
    }
    (void)app.shell().emit(app::events::account_state, account_state_payload(account, connected));
}

} // namespace voxlet::auth
