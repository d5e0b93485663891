#pragma once

#include "test_client.h"

#include <map>
#include <string>
#include <vector>

namespace voxlet::service::test {

inline const std::string redirect_uri = "http://127.0.0.1:45678/callback";

struct Pkce {
    std::string verifier;
    std::string challenge;
};

// A code verifier of 86 base64url characters and its S256 challenge.
Pkce make_pkce();

struct SignedIn {
    std::string client_id;
    std::string access_token;
    std::string refresh_token;
    nlohmann::json token_reply;
};

std::string register_client(TestClient& client);
std::string authorize_target(const ServiceProcess& service, const std::string& client_id,
                             const Pkce& pkce, const std::string& state);
// Query parameters of a redirect's Location header.
std::multimap<std::string, std::string> redirect_params(const HttpReply& reply);
nlohmann::json code_exchange(const ServiceProcess& service, const std::string& client_id,
                             const std::string& code, const std::string& verifier);
// Registration, auto-approved authorization and code exchange.
SignedIn sign_in(TestClient& client, const ServiceProcess& service);

// Loud pseudo-random audio: never silent, and different for every seed.
std::string noise(std::size_t bytes, unsigned seed);
std::string digest_text(const std::string& audio);

// Creates a dictation, streams the frames, sends the finish message and answers the result.
struct Dictated {
    nlohmann::json created;
    nlohmann::json result;
};
Dictated dictate(TestClient& client, const std::string& access_token,
                 const std::vector<std::string>& frames, const std::string& language = "en");

} // namespace voxlet::service::test
