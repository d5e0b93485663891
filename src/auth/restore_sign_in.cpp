#include "auth/restore_sign_in.h"

#include "app/app.h"
#include "auth/account_refresh.h"
#include "auth/account_state.h"
#include "auth/sign_in.h"
#include "auth/stored_credential.h"
#include "base/as_values.h"
#include "telemetry/usage_events.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <iostream>

namespace voxlet::auth {

namespace {

// The outcome of bringing back the stored sign-in: none, or the sentence for the account error.
boost::asio::awaitable<std::optional<std::string>>
restore_stored_session(app::App& app, api::ServiceClient& client, AuthState& account) {
    auto stored = co_await load_credential(app);
    if (!stored) {
        co_return stored.error().text();
    }
    if (!*stored) {
        co_return std::nullopt;
    }
    co_await account.session_lock.lock();
    // An empty token that expires now: the first token request refreshes it.
    account.session = AuthSession{.client_id = (*stored)->client_id,
                                  .refresh_token = (*stored)->refresh_token,
                                  .access_token = {},
                                  .expires_at = std::chrono::steady_clock::now()};
    account.session_lock.unlock();
    auto refreshed = co_await refresh_account(app, client, account);
    if (!refreshed) {
        co_return refreshed.error().text();
    }
    co_return std::nullopt;
}

boost::asio::awaitable<void> restore_sign_in(app::App& app, api::ServiceClient& client,
                                             AuthState& account, telemetry::UsageEvents& events,
                                             std::function<void()> when_restored) {
    const auto outcome = co_await restore_stored_session(app, client, account);
    if (!outcome) {
        // Without a stored sign-in there is no token and the event is dropped.
        telemetry::send_usage_event(app, events, "app_connected", nlohmann::json::object());
    }
    publish_account_state(app, account, outcome);
    if (when_restored) {
        (void)app.shell().post_to_ui(std::move(when_restored));
    }

    boost::asio::steady_timer pause(co_await boost::asio::this_coro::executor);
    for (;;) {
        pause.expires_after(app.timings().account_refresh);
        co_await pause.async_wait(as_values);
        // When signed out this fails with "Sign in to connect this computer." and nothing shows.
        (void)co_await refresh_account(app, client, account);
    }
}

} // namespace

void start_restore_sign_in(app::App& app, api::ServiceClient& client, AuthState& account,
                           telemetry::UsageEvents& events, std::function<void()> when_restored) {
    boost::asio::co_spawn(
        app.executor(), restore_sign_in(app, client, account, events, std::move(when_restored)),
        [](const std::exception_ptr& failure) {
            if (failure) {
                std::cerr << "Voxlet: restoring the sign-in stopped unexpectedly.\n";
            }
        });
}

} // namespace voxlet::auth
