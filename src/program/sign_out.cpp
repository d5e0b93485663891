#include "program/sign_out.h"

#include "api/service_client.h"
#include "app/app.h"
#include "auth/account_state.h"
#include "auth/stored_credential.h"
#include "dictation/pending_result.h"
#include "dictation/publish_snapshot.h"
#include "dictation/stop_active_dictation.h"

namespace voxlet::program {

boost::asio::awaitable<Result<nlohmann::json>>
sign_out(app::App& app, api::ServiceClient& client, const settings::SettingsState& settings,
         auth::AuthState& account, dictation::DictationState& dictation_state) {
    dictation::stop_active_dictation(dictation_state, dictation::StopKind::Cancel);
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
    if (auto deleted = co_await auth::delete_credential(app); !deleted) {
        co_return deleted.error();
    }
    account.quota.set(std::nullopt);
    auth::publish_account_state(app, account, std::nullopt);
    dictation::set_pending_dictation(settings, dictation_state, std::nullopt);
    dictation_state.last_result.set(std::nullopt);
    dictation::publish_snapshot(app, settings, dictation_state,
                                dictation::DictationSnapshot::idle());
    co_return nlohmann::json(nullptr);
}

} // namespace voxlet::program
