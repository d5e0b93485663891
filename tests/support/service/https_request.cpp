/*
 * Makes one blocking HTTPS exchange: the base address is split into host and port, a TLS
 * connection is opened and checked against the given CA file, one request is written and one
 * response read. Nothing outlives the call, so consecutive requests share no connection. A failure
 * to parse, connect, verify or read surfaces as an exception instead of a reply.
 */
#include "https_request.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/url/parse.hpp>

namespace voxlet::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

HttpReply https_request(const std::string& base_url, const std::string& ca_file, http::verb method,
                        const std::string& target, const std::string& body,
                        const std::string& bearer) {
    const auto base = boost::urls::parse_uri(base_url).value();
    const std::string host(base.encoded_host());
    const std::string port(base.port());
    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.load_verify_file(ca_file);
    tls.set_verify_mode(asio::ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> stream(io, tls);
    // Trust in the CA alone would accept any certificate it signed; this also requires the
    // certificate to match the host in `base_url`.
    stream.set_verify_callback(asio::ssl::host_name_verification(host));
    asio::ip::tcp::resolver resolver(io);
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(10));
    beast::get_lowest_layer(stream).connect(resolver.resolve(host, port));
    stream.handshake(asio::ssl::stream_base::client);
    http::request<http::string_body> request(method, target, 11);
    request.set(http::field::host, host + ":" + port);
    request.set(http::field::connection, "close");
    if (!bearer.empty()) {
        request.set(http::field::authorization, "Bearer " + bearer);
    }
    if (!body.empty()) {
        request.set(http::field::content_type, "application/json");
        request.body() = body;
    }
    // Derives Content-Length from the body, so it has to come after the body is assigned.
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    HttpReply reply{response.result_int(), std::string(response[http::field::location]),
                    response.body()};
    // The reply is already copied out, so an error while closing no longer matters.
    beast::error_code ignored;
    beast::get_lowest_layer(stream).socket().close(ignored);
    return reply;
}

} // namespace voxlet::testing
