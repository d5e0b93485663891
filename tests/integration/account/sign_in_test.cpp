/*
 * Runs whole sign-ins against the local service with a test browser. The program opens an
 * authorization address, the browser turns it into a callback to a loopback port and visits it,
 * and the result comes back as a published account state. Tests replace browser.browse to act
 * before or instead of the normal visit. They then compare the account state with the page the
 * browser got, and where it matters with the stored credential and the service's request log.
 */
#include "account_fixture.h"
#include "auth/login_pages.h"
#include "auth/restore_sign_in.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <map>

namespace voxlet::testing {
namespace {

using boost::beast::http::verb;

class SignIn : public AccountFixture {};

TEST_F(SignIn, StoresTheCredentialPublishesTheAllowanceAndSurvivesARestart) {
    ASSERT_TRUE(command("start_login").has_value());
    // The first sign-in is still under way, so this one is refused. The check further down that
    // one address was opened shows that it started no second browser visit.
    const auto second = command("start_login");
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().text(), "Finish signing in in your browser first.");

    const auto outcome = sign_in_outcome();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ((*outcome)["connected"], true);
    EXPECT_EQ((*outcome)["error"], nullptr);
    ASSERT_TRUE((*outcome)["quota"].is_object());
    EXPECT_TRUE((*outcome)["quota"].contains("dictation_remaining_seconds"));
    // The account state can arrive while the browser is still reading its page, so last_page is
    // read only after the join.
    browser.join();
    EXPECT_EQ(browser.last_page, auth::page_response(auth::connected_page_body));
    // The first publication showed the sign-in under way.
    EXPECT_EQ(platform.shell.events_named(app::events::account_state).front().payload["connecting"],
              true);

    const auto current = session();
    ASSERT_TRUE(current.has_value());
    const auto stored = nlohmann::json::parse(stored_sign_in());
    // Comparing the dumps proves that the record holds these two fields and no others, so no
    // access token is stored. Parsing sorts the keys, so the order in the store is not checked,
    // and the expected side has to list its keys alphabetically to match.
    EXPECT_EQ(stored.dump(), nlohmann::ordered_json({{"client_id", current->client_id},
                                                     {"refresh_token", current->refresh_token}})
                                 .dump());

    // The registration named this system; the authorization asked for PKCE with S256.
    const auto registrations = service().requests_to("/desktop/oauth/register", "POST");
    ASSERT_EQ(registrations.size(), 1U);
    EXPECT_EQ(registrations[0]["body"]["client_name"],
              "Voxlet Desktop \u00B7 " + std::string(system_os()));
    ASSERT_EQ(browser.opened.size(), 1U);
    // The search text runs from one parameter to the next, so it also fixes their order; the
    // challenge's value is left open.
    EXPECT_NE(browser.opened[0].find("&response_type=code&scope=dictation&code_challenge_method="
                                     "S256&code_challenge="),
              std::string::npos);
    EXPECT_TRUE(platform.shell.window("main").focused);

    // A restart brings the sign-in back from the secret store alone.
    make_app();
    auth::start_restore_sign_in(*app, composed->service_client, composed->account,
                                composed->usage_events);
    // Any state is accepted, so the first one found must already be the result of the restore.
    const auto restored = wait_for_account_state([](const nlohmann::json&) { return true; });
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ((*restored)["connected"], true);
    EXPECT_TRUE((*restored)["quota"].is_object());
    EXPECT_EQ((*restored)["error"], nullptr);
    const auto after_restart = session();
    ASSERT_TRUE(after_restart.has_value());
    // The store holds no access token, so a non-empty one here was fetched during the restore.
    EXPECT_FALSE(after_restart->access_token.empty());
    EXPECT_NE(after_restart->refresh_token, current->refresh_token); // rotated and stored again
    // The store has to follow the rotation. With the old token left in it, the next restart would
    // present one that has already been replaced.
    EXPECT_EQ(nlohmann::json::parse(stored_sign_in())["refresh_token"],
              after_restart->refresh_token);
}

// Sends the wrong requests first and the real callback last, so the sign-in completes only if each
// refusal leaves it waiting.
TEST_F(SignIn, ListenerRefusesWhatIsNotItsCallbackAndStillCompletes) {
    std::map<std::string, std::string> answers;
    browser.browse = [&](const std::string& url) {
        auto callback = TestBrowser::authorize(url);
        const auto port = static_cast<std::uint16_t>(std::stoi(std::string(callback.port())));
        const auto host = "127.0.0.1:" + std::to_string(port);
        // The request is written out as raw text so that its Host line can be wrong or missing.
        const auto get = [&](const std::string& target, const std::string& host_line) {
            return raw_exchange(port, "GET " + target + " HTTP/1.1\r\n" + host_line + "\r\n\r\n");
        };
        // Changes a copy and returns its path and query, which leaves the real callback untouched
        // for the final visit.
        const auto changed = [&](auto change) {
            boost::urls::url copy = callback;
            change(copy);
            return std::string(copy.encoded_target());
        };
        const std::string target(callback.encoded_target());
        const auto params = callback.params();
        const std::string state = (*params.find("state")).value;
        const std::string issuer = (*params.find("iss")).value;

        answers["other path"] = get("/favicon.ico", "Host: " + host);
        answers["host by name"] = get(target, "Host: localhost:" + std::to_string(port));
        answers["no host"] = get(target, "Accept: */*");
        // Both states are the right one here; the repetition alone gets the request refused.
        answers["two states"] = get(target + "&state=" + state, "Host: " + host);
        // The issuer is compared exactly, so one added slash is enough for a refusal.
        answers["issuer with slash"] =
            get(changed([&](boost::urls::url& u) { u.params().set("iss", issuer + "/"); }),
                "Host: " + host);
        answers["501-byte code"] = get(
            changed([&](boost::urls::url& u) { u.params().set("code", std::string(501, 'c')); }),
            "Host: " + host);
        answers["silent"] = raw_exchange(port, "");
        browser.last_page = TestBrowser::visit(callback);
    };

    const auto outcome = sign_in();
    EXPECT_EQ(outcome["connected"], true);
    EXPECT_EQ(outcome["error"], nullptr);
    const std::string refusal(auth::refusal_response);
    // There are two ways of being turned away. A request with a wrong or missing Host, or a
    // connection that sends nothing, gets no bytes back. A request with the right Host but a wrong
    // path or wrong parameters gets the refusal response.
    const std::map<std::string, std::string> expected{
        {"other path", refusal}, {"host by name", ""},           {"no host", ""},
        {"two states", refusal}, {"issuer with slash", refusal}, {"501-byte code", refusal},
        {"silent", ""},
    };
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(browser.last_page, auth::page_response(auth::connected_page_body));
}

// Browsers open spare connections that never send anything; the callback must not wait behind
// them.
TEST_F(SignIn, IdleConnectionsDoNotHoldUpTheCallback) {
    std::chrono::steady_clock::duration visit_took{};
    browser.browse = [&](const std::string& url) {
        auto callback = TestBrowser::authorize(url);
        const auto port = static_cast<std::uint16_t>(std::stoi(std::string(callback.port())));
        boost::asio::io_context io;
        // The vector keeps all twelve connections open until the callback returns, so they are
        // there, ahead of the real request, during the whole visit. It is declared after the
        // io_context because the sockets must be destroyed before it.
        std::vector<boost::asio::ip::tcp::socket> idle;
        for (int i = 0; i < 12; ++i) {
            idle.emplace_back(io).connect({boost::asio::ip::address_v4::loopback(), port});
        }
        const auto started = std::chrono::steady_clock::now();
        browser.last_page = TestBrowser::visit(callback);
        visit_took = std::chrono::steady_clock::now() - started;
    };
    const auto outcome = sign_in();
    EXPECT_EQ(outcome["connected"], true);
    EXPECT_EQ(browser.last_page, auth::page_response(auth::connected_page_body));
    // Served one after the other, the idle ones would take 12 × 0.8 s first.
    EXPECT_LT(visit_took, std::chrono::seconds(3));
}

TEST_F(SignIn, ErrorCallbackCancelsTheSignIn) {
    // Without automatic approval the service leaves the decision open, and the browser below
    // answers for the user.
    service().set_switches({{"auto_approve", false}});
    browser.browse = [&](const std::string& url) {
        // The user pressed Cancel: the service sends the browser back with an error.
        const auto authorization = boost::urls::parse_uri(url).value();
        const auto params = authorization.params();
        // The callback is put together from the authorization address: its redirect_uri, its state
        // unchanged, and the service's own address as issuer. The listener checks these for an
        // error as well as for a code.
        boost::urls::url callback((*params.find("redirect_uri")).value);
        callback.params().append({"error", "access_denied"});
        callback.params().append({"state", (*params.find("state")).value});
        callback.params().append({"iss", service().base_url()});
        browser.last_page = TestBrowser::visit(callback);
    };
    const auto outcome = sign_in();
    EXPECT_EQ(outcome["connected"], false);
    EXPECT_EQ(outcome["error"], "Sign-in was cancelled. You can try again at any time.");
    EXPECT_EQ(browser.last_page, auth::page_response(auth::cancelled_page_body));
    // A cancelled sign-in brings no code to exchange, so the token endpoint must not have been
    // called and nothing may have been stored.
    EXPECT_TRUE(service().requests_to("/desktop/oauth/token").empty());
    EXPECT_EQ(stored_sign_in(), "");
}

} // namespace
} // namespace voxlet::testing
