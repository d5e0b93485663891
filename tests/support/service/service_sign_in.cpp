#include "service_sign_in.h"

#include "auth/pkce.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <gtest/gtest.h>

namespace voxlet::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using http::verb;

HttpReply https_request(const std::string& base_url, const std::string& ca_file, verb method,
                        const std::string& target, const std::string& body) {
    const auto base = boost::urls::parse_uri(base_url).value();
    const std::string host(base.encoded_host());
    const std::string port(base.port());
    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.load_verify_file(ca_file);
    tls.set_verify_mode(asio::ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> stream(io, tls);
    stream.set_verify_callback(asio::ssl::host_name_verification(host));
    asio::ip::tcp::resolver resolver(io);
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(10));
    beast::get_lowest_layer(stream).connect(resolver.resolve(host, port));
    stream.handshake(asio::ssl::stream_base::client);
    http::request<http::string_body> request(method, target, 11);
    request.set(http::field::host, host + ":" + port);
    request.set(http::field::connection, "close");
    if (!body.empty()) {
        request.set(http::field::content_type, "application/json");
        request.body() = body;
    }
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    HttpReply reply{response.result_int(), std::string(response[http::field::location]),
                    response.body()};
    beast::error_code ignored;
    beast::get_lowest_layer(stream).socket().close(ignored);
    return reply;
}

auth::AuthSession sign_in_at(const std::string& base_url, const std::string& ca_file) {
    auto call = [&](verb method, const std::string& target, const std::string& body = "") {
        return https_request(base_url, ca_file, method, target, body);
    };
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
    return auth::AuthSession{
        .client_id = client_id,
        .refresh_token = tokens.at("refresh_token").get<std::string>(),
        .access_token = tokens.at("access_token").get<std::string>(),
        .expires_at = std::chrono::steady_clock::now() + std::chrono::minutes(30),
    };
}

} // namespace voxlet::testing
