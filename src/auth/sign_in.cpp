/*
 * Signs the user in through the browser with an OAuth authorization-code flow and PKCE.
 * start_sign_in admits one attempt at a time and spawns run_sign_in, which opens a loopback
 * listener, registers a client for its address, opens the browser, waits for the code and trades
 * it for tokens. The session is saved to the credential store before it enters the shared
 * AuthState under the session lock. A step that fails ends the run with a sentence, which the
 * completion handler publishes after clearing the connecting flag.
 */
#include "auth/sign_in.h"

#include "api/service_client.h"
#include "app/app.h"
#include "app/blocking_call.h"
#include "auth/account_refresh.h"
#include "auth/account_state.h"
#include "auth/form_encoding.h"
#include "auth/login_listener.h"
#include "auth/pkce.h"
#include "auth/stored_credential.h"
#include "auth/token_response.h"
#include "base/as_values.h"
#include "telemetry/usage_events.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace voxlet::auth {

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
using boost::beast::http::verb;

// Where the browser comes back: a listener on the IPv4 loopback address, port chosen by the
// system.
Result<tcp::acceptor> open_listener(const asio::any_io_executor& executor) {
    tcp::acceptor acceptor(executor);
    // Each later step runs only while this is clear, so the first failure skips the rest and is
    // the one tested at the end.
    boost::system::error_code error;
    acceptor.open(tcp::v4(), error);
    if (!error) {
        acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0), error);
    }
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    if (error) {
        return fail("Could not open a local login callback. Check your firewall.");
    }
    return acceptor;
}

asio::awaitable<Result<std::string>> register_client(app::App& app, api::ServiceClient& client,
                                                     const std::string& redirect_uri) {
    const std::string client_name = "Voxlet Desktop \u00B7 " + std::string(app.os());
    // The method `none` registers a client without a secret; the code verifier sent in the token
    // request takes that role.
    api::ServiceRequest registration{
        .method = verb::post,
        .url = api::api_url(app.addresses(), "/desktop/oauth/register"),
        .body = nlohmann::json{{"client_name", client_name},
                               {"redirect_uris", nlohmann::json::array({redirect_uri})},
                               {"token_endpoint_auth_method", "none"}}};
    auto reply = co_await client.send_and_read(std::move(registration),
                                               "Could not reach the sign-in service.");
    if (!reply) {
        co_return reply.error();
    }
    const auto client_id = reply->is_object() ? reply->find("client_id") : reply->end();
    // The order matters: the iterator is dereferenced only once it is known to point at a member.
    // A reply such as {"client_id": 7} is refused like one without the id.
    if (!reply->is_object() || client_id == reply->end() || !client_id->is_string()) {
        co_return fail("Could not register this computer.");
    }
    co_return Result<std::string>(boost::system::in_place_value, client_id->get<std::string>());
}

// The browser's answer within the sign-in's time limit: the authorization code or a sentence.
asio::awaitable<Result<std::string>> wait_for_browser(app::App& app, tcp::acceptor& acceptor,
                                                      const CallbackExpectations& expected) {
    // The limit starts counting here, after the browser was opened, so registration and the launch
    // use up none of it.
    asio::steady_timer limit(co_await asio::this_coro::executor, app.timings().sign_in_limit);
    // Whichever side finishes first cancels the other, and the expression completes only when both
    // have ended. Index 0 is the listener's result, index 1 the timer. A listener that returns an
    // error also ends the race, and its sentence is passed on.
    auto outcome = co_await (
        wait_for_callback(acceptor, expected, app.timings().sign_in_read, same_user_peers()) ||
        limit.async_wait(as_values));
    if (outcome.index() == 1) {
        co_return fail("Sign-in timed out. Start again from the app.");
    }
    co_return std::get<0>(std::move(outcome));
}

// The whole sign-in; its result is none on success or the sentence that ended it.
asio::awaitable<std::optional<std::string>> run_sign_in(app::App& app, api::ServiceClient& client,
                                                        AuthState& account,
                                                        telemetry::UsageEvents& events) {
    auto acceptor = open_listener(co_await asio::this_coro::executor);
    if (!acceptor) {
        co_return acceptor.error().text();
    }
    boost::system::error_code address_error;
    const auto local = acceptor->local_endpoint(address_error);
    if (address_error) {
        co_return "Could not open login.";
    }
    // The port was chosen by the system at bind, so it has to be read back first; with port 50000
    // the redirect address ends in `:50000/callback`. The same string goes into the registration,
    // the authorization request and the token request, which must agree.
    const std::string listener_address = "127.0.0.1:" + std::to_string(local.port());
    const std::string redirect_uri = "http://" + listener_address + "/callback";

    auto client_id = co_await register_client(app, client, redirect_uri);
    if (!client_id) {
        co_return client_id.error().text();
    }

    // Both are fresh for each attempt. The state ties the callback to this request; the verifier
    // stays in this program until the token request, and only its digest travels through the
    // browser.
    const std::string state = random_url_token();
    const std::string verifier = make_code_verifier();
    const std::string authorization_url =
        with_form_query(api::api_url(app.addresses(), "/desktop/oauth/authorize"),
                        {{"client_id", *client_id},
                         {"redirect_uri", redirect_uri},
                         {"state", state},
                         {"response_type", "code"},
                         {"scope", "dictation"},
                         {"code_challenge_method", "S256"},
                         {"code_challenge", code_challenge(verifier)},
                         {"resource", api::resource_indicator(app.addresses())}});
    // Starting the browser can take a while (finding the handler, starting a process).
    const auto opened = co_await app::on_blocking_pool(
        app, [&app, &authorization_url] { return app.platform().opener.open(authorization_url); });
    if (!opened) {
        co_return "Could not open your browser. Check your default browser setting.";
    }

    // Passed by reference down to wait_for_callback, so it has to stay in this frame until that
    // wait ends.
    const CallbackExpectations expected{listener_address, state, app.addresses().api_base_url};
    auto code = co_await wait_for_browser(app, *acceptor, expected);
    boost::system::error_code ignored;
    // Closed whatever the outcome, so the port is not held during the requests that follow; an
    // error in closing does not affect the sign-in.
    acceptor->close(ignored);
    if (!code) {
        co_return code.error().text();
    }

    // `code_verifier` is the text whose digest went out as `code_challenge`, which lets the
    // service check that the program redeeming the code is the one that asked for it.
    api::ServiceRequest exchange{
        .method = verb::post,
        .url = api::api_url(app.addresses(), "/desktop/oauth/token"),
        .body = nlohmann::json{{"grant_type", "authorization_code"},
                               {"client_id", *client_id},
                               {"code", *code},
                               {"redirect_uri", redirect_uri},
                               {"code_verifier", verifier},
                               {"resource", api::resource_indicator(app.addresses())}}};
    auto reply = co_await client.send_and_read(std::move(exchange),
                                               "Sign-in could not finish. Please start again.");
    if (!reply) {
        co_return reply.error().text();
    }
    auto session = parse_token_response(*reply, *client_id);
    if (!session) {
        co_return session.error().text();
    }
    // Saving comes before the session is put in memory: if the store refuses, the attempt ends
    // with the account's session unchanged.
    if (auto saved = co_await save_credential(app, *session); !saved) {
        co_return saved.error().text();
    }

    // sign_out_account holds this lock across its revoke request, so the new session waits for
    // that to finish. It is released before the refresh below, as in restore_stored_session.
    co_await account.session_lock.lock();
    account.session = std::move(*session);
    account.session_lock.unlock();

    // The computer is connected from here on, even when the allowance cannot be fetched.
    if (auto refreshed = co_await refresh_account(app, client, account); !refreshed) {
        // The session stays stored and in memory; only the event and the window change below are
        // skipped.
        co_return refreshed.error().text();
    }
    telemetry::send_usage_event(app, events, "app_connected", nlohmann::json::object());
    (void)app.shell().post_to_ui([&app] {
        (void)app.shell().show(app::main_window);
        (void)app.shell().focus(app::main_window);
    });
    co_return std::nullopt;
}

} // namespace

Status start_sign_in(app::App& app, api::ServiceClient& client, AuthState& account,
                     telemetry::UsageEvents& events) {
    // Sets the flag and reads its old value in one step, so of two simultaneous calls one starts
    // the sign-in and the other gets the sentence.
    if (account.connecting.exchange(true)) {
        return fail("Finish signing in in your browser first.");
    }
    publish_account_state(app, account, std::nullopt);
    // A strand keeps the listener, its read limits and the overall time limit on one thread at a
    // time.
    asio::co_spawn(
        asio::make_strand(app.executor()), run_sign_in(app, client, account, events),
        [&app, &account](const std::exception_ptr& failure, std::optional<std::string> outcome) {
            // After an exception the outcome arrives empty, which would read as success, so a
            // sentence takes its place.
            if (failure) {
                outcome = "Sign-in could not finish. Please start again.";
            }
            // Cleared on failure too, or no further sign-in could start, and before publishing, so
            // that a reaction to the published state can already start one.
            account.connecting.store(false);
            publish_account_state(app, account, std::move(outcome));
        });
    // Success means only that the sign-in was started; its outcome arrives with the published
    // account state.
    return {};
}

} // namespace voxlet::auth
