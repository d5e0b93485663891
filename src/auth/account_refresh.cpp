#include "auth/account_refresh.h"

#include "api/service_client.h"
#include "app/app.h"
#include "auth/access_token.h"
#include "auth/account_state.h"

namespace voxlet::auth {

boost::asio::awaitable<Result<nlohmann::json>>
refresh_account(app::App& app, api::ServiceClient& client, AuthState& account) {
    auto token = co_await current_access_token(app, client, account);
    if (!token) {
        co_return token.error();
    }
    api::ServiceRequest allowance{.method = boost::beast::http::verb::get,
                                  .url = api::api_url(app.addresses(), "/desktop/quota"),
                                  .bearer_token = std::move(*token)};
    auto quota = co_await client.send_and_read(std::move(allowance),
                                               "Could not reach Voxlet. Check your connection.");
    if (!quota) {
        co_return quota.error();
    }
    account.quota.set(QuotaSnapshot{.reply = *quota});
    publish_account_state(app, account, std::nullopt);
    co_return std::move(*quota);
}

} // namespace voxlet::auth
