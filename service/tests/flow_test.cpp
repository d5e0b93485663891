/*
 * Runs a client through the HTTP and stream interface of a started service, from registration and
 * authorization to dictation, deletion and revocation. The first test is one long chain in which
 * steps use what earlier ones returned: the code buys tokens, the refreshed access token opens the
 * dictation, and revoking the refresh token ends the sign-in, so its steps cannot be freely
 * reordered. The other tests start a service of their own and look at one part: the approval page,
 * refused authorization requests, or token lifetimes. The control API serves to inspect or alter
 * the service from outside.
 */
#include "sign_in.h"

#include <gtest/gtest.h>

#include <regex>

namespace voxlet::service::test {
namespace {

// One account's whole life against the service: sign-in with PKCE, refresh with rotation,
// allowance, a dictation with its audio and result, usage events, deletion and revocation.
TEST(ServiceFlow, SignInDictateAndSignOut) {
    // Authorization answers at once with this default setup, whereas the approval test passes its
    // own arguments and gets a page.
    ServiceProcess service;
    TestClient client(service);

    std::string client_id = register_client(client);
    ASSERT_FALSE(client_id.empty());

    // Authorization redirects straight back with the code, the state and the issuer.
    Pkce pkce = make_pkce();
    HttpReply authorized = client.get(authorize_target(service, client_id, pkce, "state-1"));
    ASSERT_EQ(authorized.status, 302u) << authorized.body;
    ASSERT_TRUE(authorized.headers["location"].starts_with(redirect_uri + "?"));
    auto params = redirect_params(authorized);
    ASSERT_EQ(params.count("code"), 1u);
    EXPECT_EQ(params.find("state")->second, "state-1");
    EXPECT_EQ(params.find("iss")->second, service.base_url());
    std::string code = params.find("code")->second;

    // A wrong verifier is refused, and the code is spent either way.
    Pkce other = make_pkce();
    HttpReply wrong = client.post("/desktop/oauth/token",
                                  code_exchange(service, client_id, code, other.verifier));
    EXPECT_EQ(wrong.status, 400u);
    EXPECT_EQ(wrong.json()["error"], "invalid_grant");
    EXPECT_TRUE(wrong.json()["error_description"].is_string());
    // The same code with the right verifier: only the failed try before it can explain the
    // refusal.
    HttpReply spent =
        client.post("/desktop/oauth/token", code_exchange(service, client_id, code, pkce.verifier));
    EXPECT_EQ(spent.json()["error"], "invalid_grant");

    // The first code is gone, so this check needs a new one. Here everything but the redirect
    // address is right, and that must equal the one from the authorization request.
    authorized = client.get(authorize_target(service, client_id, pkce, "state-2"));
    code = redirect_params(authorized).find("code")->second;
    nlohmann::json mismatched = code_exchange(service, client_id, code, pkce.verifier);
    mismatched["redirect_uri"] = "http://127.0.0.1:1/callback";
    EXPECT_EQ(client.post("/desktop/oauth/token", mismatched).json()["error"], "invalid_grant");

    authorized = client.get(authorize_target(service, client_id, pkce, "state-3"));
    code = redirect_params(authorized).find("code")->second;
    HttpReply token =
        client.post("/desktop/oauth/token", code_exchange(service, client_id, code, pkce.verifier));
    ASSERT_EQ(token.status, 200u) << token.body;
    EXPECT_EQ(token.json()["expires_in"], 3600);
    EXPECT_EQ(token.json()["token_type"], "Bearer");
    std::string first_refresh = token.json()["refresh_token"];

    // Refresh rotates: the new pair works, the old refresh token does not.
    nlohmann::json refresh = {{"grant_type", "refresh_token"},
                              {"client_id", client_id},
                              {"refresh_token", first_refresh},
                              {"resource", service.base_url() + "/desktop"}};
    // The refresh object is sent three times: now, again with the token just replaced, and at the
    // end with the revoked one.
    HttpReply refreshed = client.post("/desktop/oauth/token", refresh);
    ASSERT_EQ(refreshed.status, 200u) << refreshed.body;
    std::string access = refreshed.json()["access_token"];
    std::string refresh_token = refreshed.json()["refresh_token"];
    EXPECT_NE(refresh_token, first_refresh);
    // Offering the old token again is refused but does not end the sign-in: the access token from
    // the refresh still works in the calls that follow, up to the revocation.
    HttpReply reused = client.post("/desktop/oauth/token", refresh);
    EXPECT_EQ(reused.status, 400u);
    EXPECT_EQ(reused.json()["error"], "invalid_grant");

    HttpReply quota = client.get("/desktop/quota", access);
    ASSERT_EQ(quota.status, 200u);
    const std::int64_t before = quota.json()["dictation_remaining_seconds"];
    EXPECT_EQ(quota.json()["remaining_included_seconds"], before);
    EXPECT_TRUE(quota.json()["total_included_seconds"].is_number_integer());
    EXPECT_EQ(quota.json()["dictation_available"], true);
    EXPECT_TRUE(quota.json()["reset_at"].is_string());
    EXPECT_EQ(quota.json()["plan"], "free");

    // Six full frames (the warm-start buffer) and then live frames of other sizes.
    std::vector<std::string> frames;
    // Joins the frames in the order they go out, so its digest can be compared with what the
    // service received as a whole.
    std::string sent;
    for (unsigned i = 0; i < 6; ++i) {
        frames.push_back(noise(16'000, i));
    }
    frames.push_back(noise(3'200, 10));
    // An odd length leaves half a 16-bit sample at the end, and that byte must still be counted
    // and digested.
    frames.push_back(noise(9'601, 11));
    for (const auto& frame : frames) {
        sent += frame;
    }
    Dictated dictated = dictate(client, access, frames);
    const std::string id = dictated.created["id"];
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}")));
    EXPECT_EQ(dictated.created["stream_url"],
              "wss://127.0.0.1:" + std::to_string(service.port()) + "/desktop/stream/" + id);
    EXPECT_EQ(dictated.created["max_seconds"], 120);
    EXPECT_EQ(dictated.result["type"], "result");
    EXPECT_EQ(dictated.result["state"], "complete");
    EXPECT_EQ(dictated.result["text"], digest_text(sent));
    // 6 * 16,000 + 3,200 + 9,601 = 108,801 bytes; at 32,000 bytes a second that is just over 3.4
    // seconds, billed as 4.
    EXPECT_EQ(dictated.result["billed_seconds"], 4); // 108,801 bytes, rounded up to seconds

    // The service keeps the result as well, so it can be fetched without the stream. Polling must
    // agree with the stream and not bill again, which the quota check after it confirms.
    HttpReply polled = client.get("/desktop/dictations/" + id, access);
    ASSERT_EQ(polled.status, 200u);
    EXPECT_EQ(polled.json()["state"], "complete");
    EXPECT_EQ(polled.json()["text"], digest_text(sent));
    EXPECT_EQ(polled.json()["billed_seconds"], 4);
    EXPECT_EQ(client.get("/desktop/quota", access).json()["dictation_remaining_seconds"],
              before - 4);

    // The control view lists each frame as it arrived, which shows that none were merged or split.
    nlohmann::json inspected =
        client.control(http::verb::get, "/control/dictations/" + id)["audio"];
    std::vector<std::size_t> sizes;
    for (const auto& frame : frames) {
        sizes.push_back(frame.size());
    }
    EXPECT_EQ(inspected["frame_sizes"].get<std::vector<std::size_t>>(), sizes);
    EXPECT_EQ(inspected["bytes"], sent.size());

    HttpReply event = client.post("/desktop/events",
                                  {{"event_id", "8a0f7c52-4a0e-4f8e-a0c8-8f9f1b1c2d3e"},
                                   {"event", "dictation_delivered"},
                                   {"client", {{"os", "linux"}}},
                                   {"code", "none"}},
                                  access);
    EXPECT_EQ(event.status, 202u);
    nlohmann::json events = client.control(http::verb::get, "/control/events");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["body"]["event"], "dictation_delivered");
    EXPECT_EQ(events[0]["body"]["code"], "none");

    // Deletion hides the dictation from its owner with a 404, while the control view keeps the
    // entry and marks it deleted.
    HttpCall deletion{http::verb::delete_, "/desktop/dictations/" + id, std::nullopt, access};
    EXPECT_EQ(client.send(deletion).status, 204u);
    EXPECT_EQ(client.get("/desktop/dictations/" + id, access).status, 404u);
    EXPECT_EQ(client.control(http::verb::get, "/control/dictations/" + id)["deleted"], true);

    // Revoking the refresh token ends the whole sign-in, access token included.
    HttpReply revoked =
        client.post("/desktop/oauth/revoke", {{"token", refresh_token}, {"client_id", client_id}});
    EXPECT_EQ(revoked.status, 200u);
    // With the current refresh token in place of the old one, the refusal comes from the
    // revocation and not from rotation.
    refresh["refresh_token"] = refresh_token;
    EXPECT_EQ(client.post("/desktop/oauth/token", refresh).json()["error"], "invalid_grant");
    EXPECT_EQ(client.get("/desktop/quota", access).status, 401u);

    // The request log shows what was asked without any secret.
    nlohmann::json log = client.control(http::verb::get, "/control/requests");
    const std::string dump = log.dump();
    // Searches the text of the entire log, so a secret is found in whatever field it was stored.
    // The code checked is the last one, from the state-3 request.
    for (const std::string& secret : {first_refresh, refresh_token, access, pkce.verifier, code}) {
        EXPECT_EQ(dump.find(secret), std::string::npos);
    }
    // The three refused exchanges come earlier in the log, so the status check skips them; the
    // first 200 is the code exchange and not the later refresh.
    auto exchange = std::find_if(log.begin(), log.end(), [](const nlohmann::json& entry) {
        return entry["path"] == "/desktop/oauth/token" && entry["status"] == 200;
    });
    ASSERT_NE(exchange, log.end());
    EXPECT_EQ((*exchange)["body"]["code_verifier"], "[redacted]");
    EXPECT_EQ((*exchange)["body"]["grant_type"], "authorization_code");
    // Matches the path exactly, so the polling and deletion of a single dictation, with the id in
    // the path, are passed over.
    auto created = std::find_if(log.begin(), log.end(), [](const nlohmann::json& entry) {
        return entry["path"] == "/desktop/dictations";
    });
    ASSERT_NE(created, log.end());
    EXPECT_EQ((*created)["headers"]["authorization"], "Bearer [redacted]");
    EXPECT_EQ((*created)["body"]["language"], "en");
}

TEST(ServiceFlow, ApprovalPageRedirectsWithTheDecision) {
    ServiceProcess service({"--transcriber", "digest"});
    TestClient client(service);
    std::string client_id = register_client(client);
    Pkce pkce = make_pkce();

    // Each decision gets a page and a handle of its own. Approval redirects with a code and no
    // error, cancelling with an error and no code, and both carry the state and the issuer.
    for (const auto& [decision, approved] : {std::pair{"approve", true}, {"cancel", false}}) {
        HttpReply page = client.get(authorize_target(service, client_id, pkce, "st"));
        ASSERT_EQ(page.status, 200u);
        // The match refers to page.body, which has to stay alive and unchanged until str() copies
        // the handle out.
        std::smatch handle;
        ASSERT_TRUE(
            std::regex_search(page.body, handle, std::regex("name=handle value='([^']+)'")));
        HttpCall form{http::verb::post, "/desktop/oauth/authorize"};
        // The browser posts a form; the test client sends the same fields as JSON.
        form.json = nlohmann::json{{"handle", handle[1].str()}, {"decision", decision}};
        HttpReply decided = client.send(form);
        ASSERT_EQ(decided.status, 302u) << decided.body;
        auto params = redirect_params(decided);
        EXPECT_EQ(params.count("code"), approved ? 1u : 0u);
        EXPECT_EQ(params.count("error"), approved ? 0u : 1u);
        EXPECT_EQ(params.find("state")->second, "st");
        EXPECT_EQ(params.find("iss")->second, service.base_url());
        // A handle works once.
        EXPECT_EQ(client.send(form).status, 400u);
    }

    // Switching auto-approve on through the control API skips the page.
    client.control(http::verb::post, "/control/switches", {{"auto_approve", true}});
    EXPECT_EQ(client.get(authorize_target(service, client_id, pkce, "st")).status, 302u);
}

TEST(ServiceFlow, AuthorizationRefusesBadRequestsSafely) {
    ServiceProcess service;
    TestClient client(service);
    std::string client_id = register_client(client);
    Pkce pkce = make_pkce();
    // Valid as it stands; each case spoils one parameter of it by text replacement.
    const std::string good = authorize_target(service, client_id, pkce, "st");

    struct Case {
        std::string from;
        std::string to;
        unsigned status;
        std::string error; // the redirect's error, when the service redirects
    };
    // The first two cases leave no registered client or address to redirect to, so the service
    // must answer the error itself. The other three keep a known client and address, and the error
    // goes back there in the redirect.
    const std::vector<Case> cases = {
        {"client_id=" + client_id, "client_id=unknown", 400, ""},
        {"callback", "elsewhere", 400, ""},
        {"response_type=code", "response_type=token", 302, "unsupported_response_type"},
        {"code_challenge_method=S256", "code_challenge_method=plain", 302, "invalid_request"},
        {"resource=" + service.base_url() + "/desktop", "resource=" + service.base_url() + "/other",
         302, "invalid_target"},
    };
    for (const Case& test : cases) {
        std::string target = good;
        auto at = target.find(test.from);
        ASSERT_NE(at, std::string::npos) << test.from;
        target.replace(at, test.from.size(), test.to);
        HttpReply reply = client.get(target);
        EXPECT_EQ(reply.status, test.status) << test.to;
        if (!test.error.empty()) {
            auto params = redirect_params(reply);
            EXPECT_EQ(params.find("error")->second, test.error);
            EXPECT_EQ(params.count("code"), 0u);
        } else {
            EXPECT_EQ(reply.headers.count("location"), 0u);
        }
    }

    // Only loopback http addresses can be registered as redirect addresses.
    for (const char* uri : {"https://example.com/callback", "http://10.0.0.1/callback",
                            "http://user@127.0.0.1/callback"}) {
        // {uri} becomes a JSON array with one entry. The last address does point to loopback but
        // carries a user part, which is enough to refuse it.
        HttpReply reply = client.post("/desktop/oauth/register", {{"redirect_uris", {uri}}});
        EXPECT_EQ(reply.status, 400u) << uri;
        EXPECT_EQ(reply.json()["error"], "invalid_redirect_uri");
    }
}

TEST(ServiceFlow, ShortAccessTokensExpireAndStatedLifetimeIsSwitchable) {
    ServiceProcess service;
    TestClient client(service);
    // Set before signing in, so that the token is issued under it: with 0 seconds it has expired
    // by its first use, while the reply still claims "3600". The stated value is passed on as
    // given, here a string instead of a number.
    client.control(http::verb::post, "/control/switches",
                   {{"access_token_lifetime_seconds", 0}, {"expires_in", "3600"}});
    SignedIn signed_in = sign_in(client, service);
    EXPECT_EQ(signed_in.token_reply["expires_in"], "3600");
    HttpReply quota = client.get("/desktop/quota", signed_in.access_token);
    EXPECT_EQ(quota.status, 401u);
    EXPECT_EQ(quota.json()["error"], "invalid_token");
}

} // namespace
} // namespace voxlet::service::test
