/*
 * Walks through an OAuth authorization-code sign-in with PKCE without a browser: it registers a
 * client, asks for authorization, takes the code out of the redirect and trades it for tokens.
 * Each step feeds the next, with the client id going into both later requests and the verifier
 * revealed only in the last. The service has to approve at once, because the first authorize reply
 * must already be the redirect.
 */
#include "service_sign_in.h"

#include "auth/pkce.h"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace voxlet::testing {

using boost::beast::http::verb;

auth::AuthSession sign_in_at(const std::string& base_url, const std::string& ca_file) {
    auto call = [&](verb method, const std::string& target, const std::string& body = "") {
        return https_request(base_url, ca_file, method, target, body);
    };
    // Nothing has to listen here: the redirect is not followed, only its Location is read.
    // Registration, authorization and token exchange all send this same string, since OAuth
    // expects them to match.
    const std::string redirect = "http://127.0.0.1:9/callback";
    const auto registered =
        nlohmann::json::parse(call(verb::post, "/desktop/oauth/register",
                                   nlohmann::json{{"client_name", "dictation tests"},
                                                  {"redirect_uris", {redirect}},
                                                  {"token_endpoint_auth_method", "none"}}
                                       .dump())
                                  .body);
    const auto client_id = registered.at("client_id").get<std::string>();
    const auto verifier = auth::make_code_verifier();
    const auto resource = base_url + "/desktop";
    // Appending through `params()` percent-encodes values where needed; `buffer()` then holds path
    // and query together as the request target.
    boost::urls::url authorize("/desktop/oauth/authorize");
    authorize.params().append({"response_type", "code"});
    authorize.params().append({"client_id", client_id});
    authorize.params().append({"redirect_uri", redirect});
    authorize.params().append({"code_challenge", auth::code_challenge(verifier)});
    authorize.params().append({"code_challenge_method", "S256"});
    authorize.params().append({"state", "tests"});
    authorize.params().append({"resource", resource});
    authorize.params().append({"scope", "dictation"});
    const auto approved = call(verb::get, std::string(authorize.buffer()));
    EXPECT_EQ(approved.status, 302U) << approved.body;
    // The check above only records a failure, so without a usable Location it is this `value()`
    // that throws and ends the sign-in.
    const auto callback = boost::urls::parse_uri(approved.location).value();
    const auto code = (*callback.params().find("code")).value;
    const auto tokens =
        nlohmann::json::parse(call(verb::post, "/desktop/oauth/token",
                                   nlohmann::json{{"grant_type", "authorization_code"},
                                                  {"client_id", client_id},
                                                  {"code", code},
                                                  {"redirect_uri", redirect},
                                                  {"code_verifier", verifier},
                                                  {"resource", resource}}
                                       .dump())
                                  .body);
    // The thirty minutes are set here, not read from the token reply.
    return auth::AuthSession{
        .client_id = client_id,
        .refresh_token = tokens.at("refresh_token").get<std::string>(),
        .access_token = tokens.at("access_token").get<std::string>(),
        .expires_at = std::chrono::steady_clock::now() + std::chrono::minutes(30),
    };
}

} // namespace voxlet::testing
