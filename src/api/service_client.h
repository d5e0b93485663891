#pragma once

#include "app/app_config.h"
#include "base/result.h"
#include "net/https_client.h"

#include <boost/beast/http/verb.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace voxlet::api {

// A response from the service whose head has arrived; read it with read_service_json.
using ServiceResponse = net::HttpResponse;

// One request to the service: every request carries `Accept: */*` and no user agent; a bearer
// token adds `Authorization`, a body is sent as JSON.
struct ServiceRequest {
    boost::beast::http::verb method = boost::beast::http::verb::get;
    std::string url;
    std::optional<std::string> bearer_token;
    std::optional<nlohmann::json> body;
};

// The process's one client for the service: one pool of connections shared by all tasks, a total
// time limit per request, no redirects followed, servers verified against the built-in roots
// (plus the development CA file when one is set).
class ServiceClient {
public:
    // Fails when the TLS settings cannot be built (the development CA file cannot be read): with
    // nothing to trust, no request could ever reach the service, so the program does not start.
    static Result<ServiceClient> create(boost::asio::any_io_executor executor,
                                        const app::ServiceAddresses& addresses,
                                        std::chrono::milliseconds request_limit);
    // Moved once, into the composed application; a copy would be a second client sharing the
    // first one's connections.
    ServiceClient(ServiceClient&&) = default;
    ServiceClient& operator=(ServiceClient&&) = default;
    ServiceClient(const ServiceClient&) = delete;
    ServiceClient& operator=(const ServiceClient&) = delete;
    ~ServiceClient() = default;

    // Sends the request and waits for the response head. When the service cannot be reached, or
    // the head does not arrive in time, the result is `no_response`, the caller's own sentence.
    boost::asio::awaitable<Result<ServiceResponse>> send(ServiceRequest request,
                                                         std::string_view no_response);

    // send, then read_service_json.
    boost::asio::awaitable<Result<nlohmann::json>> send_and_read(ServiceRequest request,
                                                                 std::string_view no_response);

    // The TLS settings, for the dictation's WebSocket stream to the same service.
    [[nodiscard]] const std::shared_ptr<boost::asio::ssl::context>& tls_context() const {
        return m_https.tls();
    }
    [[nodiscard]] std::chrono::milliseconds request_limit() const { return m_request_limit; }

private:
    ServiceClient(net::HttpsClient https, std::chrono::milliseconds request_limit);

    net::HttpsClient m_https;
    std::chrono::milliseconds m_request_limit;
};

// The API base URL immediately followed by `path`.
std::string api_url(const app::ServiceAddresses& addresses, std::string_view path);

// The resource indicator sent with the authorization request and the token requests.
std::string resource_indicator(const app::ServiceAddresses& addresses);

} // namespace voxlet::api
