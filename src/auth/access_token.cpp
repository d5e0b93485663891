#include "auth/access_token.h"

#include "api/service_client.h"
#include "app/app.h"
#include "auth/stored_credential.h"
#include "auth/token_response.h"

namespace voxlet::auth {

boost::asio::awaitable<Result<std::string>>
current_access_token(app::App& app, api::ServiceClient& client, AuthState& account) {
    auto& state = account;
    // Held across the whole refresh, so at most one refresh is ever in flight.
    co_await state.session_lock.lock();
    AsyncLockGuard guard(state.session_lock);
    if (!state.session) {
        co_return fail("Sign in to connect this computer.");
    }
    if (std::chrono::steady_clock::now() < state.session->expires_at) {
        co_return Result<std::string>(boost::system::in_place_value, state.session->access_token);
    }
    const AuthSession current = *state.session;
    api::ServiceRequest refresh{
        .method = boost::beast::http::verb::post,
        .url = api::api_url(app.addresses(), "/desktop/oauth/token"),
        .body = nlohmann::json{{"grant_type", "refresh_token"},
                               {"client_id", current.client_id},
                               {"refresh_token", current.refresh_token},
                               {"resource", api::resource_indicator(app.addresses())}}};
    auto reply = co_await client.send_and_read(std::move(refresh),
                                               "Could not reach Voxlet. Check your connection.");
    if (!reply) {
        co_return reply.error();
    }
    auto renewed = parse_token_response(*reply, current.client_id);
    if (!renewed) {
        co_return renewed.error();
    }
    // The service has rotated the refresh token; the new one must be stored before it is used.
    if (auto saved = co_await save_credential(app, *renewed); !saved) {
        co_return saved.error();
    }
    state.session = *renewed;
    co_return Result<std::string>(boost::system::in_place_value, renewed->access_token);
}

std::optional<std::string> valid_token_now(AuthState& account) {
    if (!account.session_lock.try_lock()) {
        return std::nullopt;
    }
    std::optional<std::string> token;
    if (account.session &&
        account.session->has_valid_access_token(std::chrono::steady_clock::now())) {
        token = account.session->access_token;
    }
    account.session_lock.unlock();
    return token;
}

} // namespace voxlet::auth
