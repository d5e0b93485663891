/*
 * Carries one request to the service over HTTPS and turns the reply into JSON or a sentence for
 * the user. A client exists only once its TLS settings are built. Sending parses the URL, fills in
 * the message and waits for the response head; reading the body is a separate step that
 * send_and_read adds.
 */
#include "api/service_client.h"

#include "api/service_json.h"
#include "net/tls_context.h"

namespace voxlet::api {

namespace http = boost::beast::http;

Result<ServiceClient> ServiceClient::create(boost::asio::any_io_executor executor,
                                            const app::ServiceAddresses& addresses,
                                            std::chrono::milliseconds request_limit) {
    auto tls = net::make_client_tls_context(addresses.extra_ca_file);
    if (!tls) {
        return tls.error();
    }
    return ServiceClient(net::HttpsClient(std::move(executor), std::move(*tls)), request_limit);
}

ServiceClient::ServiceClient(net::HttpsClient https, std::chrono::milliseconds request_limit)
    : m_https(std::move(https)), m_request_limit(request_limit) {}

boost::asio::awaitable<Result<ServiceResponse>> ServiceClient::send(ServiceRequest request,
                                                                    std::string_view no_response) {
    // Fixed once, before any network work, so everything the HTTPS client does in this call shares
    // a single limit.
    const auto deadline = net::Clock::now() + m_request_limit;
    auto target = net::parse_https_url(request.url);
    if (!target) {
        // A URL that does not parse yields the same sentence as a failed exchange, so callers
        // handle one failure.
        co_return fail(std::string(no_response));
    }
    // Beast writes HTTP/1.1 as 11.
    net::HttpRequest message(request.method, target->target, 11);
    message.set(http::field::accept, "*/*");
    if (request.bearer_token) {
        message.set(http::field::authorization, "Bearer " + *request.bearer_token);
    }
    if (request.body) {
        message.set(http::field::content_type, "application/json");
        // dump throws on strings that are not valid UTF-8, so the body must hold UTF-8 text.
        message.body() = request.body->dump();
    }
    auto response = co_await m_https.send(target->origin, std::move(message), deadline);
    if (!response) {
        co_return fail(std::string(no_response));
    }
    co_return std::move(*response);
}

boost::asio::awaitable<Result<nlohmann::json>>
ServiceClient::send_and_read(ServiceRequest request, std::string_view no_response) {
    auto response = co_await send(std::move(request), no_response);
    if (!response) {
        co_return response.error();
    }
    // Awaited into a local: GCC 12 can corrupt a value awaited directly in a co_return.
    auto value = co_await read_service_json(*response);
    co_return value;
}

std::string api_url(const app::ServiceAddresses& addresses, std::string_view path) {
    return addresses.api_base_url + std::string(path);
}

std::string resource_indicator(const app::ServiceAddresses& addresses) {
    return api_url(addresses, "/desktop");
}

} // namespace voxlet::api
