#pragma once

#include "api_error.h"

#include <boost/beast/http.hpp>
#include <boost/url/url_view.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace voxlet::service {

namespace http = boost::beast::http;

using Request = http::request<http::string_body>;

// A reply before it is written; the connection adds the framing headers.
struct Reply {
    http::status status = http::status::ok;
    std::string content_type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

Reply json_reply(http::status status, const nlohmann::json& body);
Reply error_reply(const ApiError& error);
Reply error_reply(http::status status, std::string error, std::string description);
Reply html_reply(http::status status, std::string body);
Reply redirect_reply(std::string location);
Reply empty_reply(http::status status);

// The request target as a URL; none when it is not a valid origin-form target.
std::optional<boost::urls::url_view> parse_target(std::string_view target);

// The token of an "Authorization: Bearer TOKEN" header.
std::optional<std::string> bearer_token(const Request& request);

// The body as a JSON object: JSON always, and form fields when `accept_form` is set (for browser
// forms and OAuth clients that post forms). A field given twice is an error.
ApiResult<nlohmann::json> body_object(const Request& request, bool accept_form);

// Text member `name` of `object`, or an invalid_request error naming it.
ApiResult<std::string> required_string(const nlohmann::json& object, const char* name);

// What the request log keeps of a request: secrets in the query, in selected headers and in the
// JSON body are replaced, so the log can be shown without leaking a sign-in.
nlohmann::json loggable_request(const Request& request);

std::string html_escape(std::string_view text);

} // namespace voxlet::service
