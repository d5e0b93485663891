/*
 * Plays the desktop client's part against the service: it registers, gets an authorization code,
 * exchanges it for tokens and streams audio for a dictation. sign_in chains the OAuth helpers,
 * passing the client id and the PKCE verifier from step to step, and its access token is what
 * dictate needs. The helpers record failed expectations and mostly carry on, since googletest's
 * ASSERT macros work only in functions returning void. The audio helpers are independent of the
 * network and give repeatable input and a short digest of it.
 */
#include "sign_in.h"

#include <boost/crc.hpp>
#include <boost/url/url.hpp>
#include <boost/url/url_view.hpp>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <random>

namespace voxlet::service::test {

namespace {

// Encodes with the standard alphabet first, then drops the padding and swaps the two characters
// that differ in base64url. For 32 bytes the buffer is 4 * 11 + 1 = 45, the extra one for the
// terminating NUL that EVP_EncodeBlock writes; it returns 44, and removing one '=' leaves 43.
std::string base64url(const unsigned char* data, std::size_t size) {
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data,
                                 static_cast<int>(size));
    text.resize(static_cast<std::size_t>(length));
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    for (char& c : text) {
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return text;
}

std::string random_text() {
    std::array<unsigned char, 32> bytes{};
    RAND_bytes(bytes.data(), bytes.size());
    return base64url(bytes.data(), bytes.size());
}

} // namespace

// Two random texts of 43 characters make a verifier of 86, inside the 43 to 128 that PKCE allows.
Pkce make_pkce() {
    Pkce pkce{random_text() + random_text(), ""};
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // The hash covers the verifier's characters as they are sent, not the random bytes behind
    // them; the 32-byte digest becomes a challenge of 43 characters.
    EVP_Digest(pkce.verifier.data(), pkce.verifier.size(), digest.data(), &length, EVP_sha256(),
               nullptr);
    pkce.challenge = base64url(digest.data(), length);
    return pkce;
}

std::string register_client(TestClient& client) {
    HttpReply reply =
        client.post("/desktop/oauth/register", {{"client_name", "Voxlet Desktop · linux"},
                                                {"redirect_uris", {redirect_uri}},
                                                {"token_endpoint_auth_method", "none"}});
    EXPECT_EQ(reply.status, 201u) << reply.body;
    return reply.json().value("client_id", "");
}

std::string authorize_target(const ServiceProcess& service, const std::string& client_id,
                             const Pkce& pkce, const std::string& state) {
    // Values are appended in plain form and the URL library escapes what a query cannot hold, so
    // callers must not escape them first.
    boost::urls::url target("/desktop/oauth/authorize");
    target.params().append({"client_id", client_id});
    target.params().append({"redirect_uri", redirect_uri});
    target.params().append({"state", state});
    target.params().append({"response_type", "code"});
    target.params().append({"scope", "dictation"});
    target.params().append({"code_challenge_method", "S256"});
    target.params().append({"code_challenge", pkce.challenge});
    target.params().append({"resource", service.base_url() + "/desktop"});
    return std::string(target.buffer());
}

// A multimap keeps a parameter that occurs twice, so a test can count it. Without a Location
// header the result is empty.
std::multimap<std::string, std::string> redirect_params(const HttpReply& reply) {
    std::multimap<std::string, std::string> params;
    auto location = reply.headers.find("location");
    if (location == reply.headers.end()) {
        return params;
    }
    boost::urls::url_view url(location->second);
    for (auto param : url.params()) {
        params.emplace(param.key, param.value);
    }
    return params;
}

// The redirect address and resource repeat those of authorize_target, while the verifier must be
// the one whose challenge went into that request.
nlohmann::json code_exchange(const ServiceProcess& service, const std::string& client_id,
                             const std::string& code, const std::string& verifier) {
    return {{"grant_type", "authorization_code"},
            {"client_id", client_id},
            {"code", code},
            {"redirect_uri", redirect_uri},
            {"code_verifier", verifier},
            {"resource", service.base_url() + "/desktop"}};
}

// Needs a service started with automatic approval, as the default arguments do, because the
// authorization request is expected to redirect at once with 302.
SignedIn sign_in(TestClient& client, const ServiceProcess& service) {
    SignedIn signed_in;
    signed_in.client_id = register_client(client);
    Pkce pkce = make_pkce();
    HttpReply authorized = client.get(authorize_target(service, signed_in.client_id, pkce, "s"));
    EXPECT_EQ(authorized.status, 302u) << authorized.body;
    auto params = redirect_params(authorized);
    HttpReply token = client.post(
        "/desktop/oauth/token",
        code_exchange(service, signed_in.client_id,
                      params.count("code") ? params.find("code")->second : "", pkce.verifier));
    EXPECT_EQ(token.status, 200u) << token.body;
    signed_in.access_token = token.json().value("access_token", "");
    signed_in.refresh_token = token.json().value("refresh_token", "");
    signed_in.token_reply = token.json();
    return signed_in;
}

std::string noise(std::size_t bytes, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> sample(-20000, 20000);
    std::string audio;
    // Each round adds one 16-bit sample, low byte first: -2 becomes fe ff. For 5 bytes the loop
    // stops at 4 and the odd last byte is filled in afterwards.
    while (audio.size() + 1 < bytes) {
        auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(sample(generator)));
        audio += static_cast<char>(value & 0xff);
        audio += static_cast<char>(value >> 8);
    }
    if (audio.size() < bytes) {
        audio += '\x7f';
    }
    return audio;
}

// Nine bytes "123456789" give "bytes=9 crc32=cbf43926", and empty audio gives "bytes=0
// crc32=00000000". The longest possible text is 41 characters, so the buffer is large enough.
std::string digest_text(const std::string& audio) {
    boost::crc_32_type crc;
    crc.process_bytes(audio.data(), audio.size());
    char text[64];
    std::snprintf(text, sizeof text, "bytes=%zu crc32=%08x", audio.size(),
                  static_cast<unsigned>(crc.checksum()));
    return text;
}

Dictated dictate(TestClient& client, const std::string& access_token,
                 const std::vector<std::string>& frames, const std::string& language) {
    Dictated dictated;
    // The request id is the same in every call; a test that needs distinct ids has to create its
    // dictations itself.
    HttpReply created =
        client.post("/desktop/dictations",
                    {{"request_id", "0b6f5d1e-8c1a-4f55-9c43-5b3c1b1f2a10"},
                     {"language", language},
                     {"client", {{"os", "linux"}, {"arch", "x86_64"}, {"version", "0.1.3"}}}},
                    access_token);
    EXPECT_EQ(created.status, 201u) << created.body;
    dictated.created = created.json();
    auto socket = client.open_stream(dictated.created.value("stream_url", ""), access_token);
    if (!socket) {
        ADD_FAILURE() << "The audio stream did not open.";
        // The result stays null here, while the creation reply is already filled in.
        return dictated;
    }
    // The ready message has to be read before the result, or the last read would return it
    // instead.
    StreamMessage ready = socket->read();
    EXPECT_EQ(ready.data, R"({"type":"ready"})");
    for (const std::string& frame : frames) {
        // The send functions answer an error code, so false means that the frame was sent.
        EXPECT_FALSE(socket->send_binary(frame));
    }
    EXPECT_FALSE(socket->send_text(R"({"type":"finish"})"));
    StreamMessage result = socket->read(60s);
    EXPECT_FALSE(result.error) << result.error.message();
    EXPECT_TRUE(result.text);
    // Parsing without exceptions turns a malformed or empty message into a discarded value that
    // the caller can check.
    dictated.result = nlohmann::json::parse(result.data, nullptr, false);
    return dictated;
}

} // namespace voxlet::service::test
