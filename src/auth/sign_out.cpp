#include "auth/sign_out.h"

#include "api/service_client.h"
#include "app/app.h"
#include "auth/account_state.h"
#include "auth/stored_credential.h"

namespace voxlet::auth {

boost::asio::awaitable<Status> sign_out_account(app::App& app, api::ServiceClient& client,
                                                AuthState& account) {
    {
        // Held until the revoke has finished: token requests wait meanwhile and the windows still
        // see the account as connected.
        co_await account.session_lock.lock();
        AsyncLockGuard guard(account.session_lock);
        const auto session = std::exchange(account.session, std::nullopt);
        if (session) {
            // The reply is not read: whatever the service says, signing out goes on.
            api::ServiceRequest revoke{.method = boost::beast::http::verb::post,
                                       .url =
                                           api::api_url(app.addresses(), "/desktop/oauth/revoke"),
                                       .body = nlohmann::json{{"token", session->refresh_token},
                                                              {"client_id", session->client_id}}};
            (void)co_await client.send(std::move(revoke),
                                       "Could not reach Voxlet. Check your connection.");
        }
    }
    if (auto deleted = co_await delete_credential(app); !deleted) {
        co_return deleted.error();
    }
    account.quota.set(std::nullopt);
    publish_account_state(app, account, std::nullopt);
    co_return Status{};
}

} // namespace voxlet::auth
