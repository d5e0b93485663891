/*
 * Builds the replies the service sends and reads what route code needs from a request: the target,
 * the bearer token, and a body turned into one JSON object whether it came as JSON or as a form.
 * Failures travel as ApiError values, which error_reply turns into JSON, so a handler can pass
 * them straight on. loggable_request makes the copy kept for the log, with one list of secret
 * names for query and body. The functions share no mutable state.
 */
#include "http_util.h"

#include <boost/url/params_view.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/parse_query.hpp>

#include <algorithm>
#include <array>
#include <cctype>

namespace voxlet::service {

namespace {

constexpr std::string_view redacted = "[redacted]";

// Names are compared whole and case-sensitively, for query keys and JSON members alike. A new
// sign-in field that carries a secret has to be added here, with the array size raised to match,
// or the log shows it.
constexpr std::array<std::string_view, 7> secret_names{
    "code", "code_verifier", "refresh_token", "access_token", "token", "client_secret", "handle"};

bool is_secret_name(std::string_view name) {
    return std::find(secret_names.begin(), secret_names.end(), name) != secret_names.end();
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // A char may be negative, and std::tolower is undefined for negative values other
               // than EOF, hence the casts.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// A secret name hides the whole member, whatever its type. Other members are entered recursively,
// so a "token" inside a nested object is replaced too while its neighbours stay readable.
nlohmann::json redact_json(const nlohmann::json& value) {
    if (!value.is_object()) {
        return value;
    }
    nlohmann::json copy = nlohmann::json::object();
    for (const auto& [key, member] : value.items()) {
        copy[key] = is_secret_name(key) ? nlohmann::json(redacted) : redact_json(member);
    }
    return copy;
}

} // namespace

Reply json_reply(http::status status, const nlohmann::json& body) {
    // Headers and paths in the request log may hold any bytes; they are shown, not refused.
    return {status,
            "application/json",
            body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
            {}};
}

Reply error_reply(const ApiError& error) {
    return json_reply(error.status,
                      {{"error", error.error}, {"error_description", error.description}});
}

Reply error_reply(http::status status, std::string error, std::string description) {
    return error_reply(ApiError{status, std::move(error), std::move(description)});
}

Reply html_reply(http::status status, std::string body) {
    Reply reply{status, "text/html; charset=utf-8", std::move(body), {}};
    reply.headers.emplace_back("Cache-Control", "no-store");
    // The page may use its inline style and load nothing else. Forms still post, since default-src
    // does not govern form targets, and no site can show the page in a frame.
    reply.headers.emplace_back("Content-Security-Policy",
                               "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; "
                               "frame-ancestors 'none'");
    return reply;
}

Reply redirect_reply(std::string location) {
    Reply reply{http::status::found, "", "", {}};
    reply.headers.emplace_back("Location", std::move(location));
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

Reply empty_reply(http::status status) {
    return {status, "", "", {}};
}

std::optional<boost::urls::url_view> parse_target(std::string_view target) {
    auto parsed = boost::urls::parse_origin_form(target);
    if (!parsed) {
        return std::nullopt;
    }
    // The view points into the characters of the target, so it must not outlive them.
    return *parsed;
}

std::optional<std::string> bearer_token(const Request& request) {
    auto header = request.find(http::field::authorization);
    if (header == request.end()) {
        return std::nullopt;
    }
    std::string_view value = header->value();
    constexpr std::string_view scheme = "Bearer ";
    // The scheme ignores case, so "bearer abc" yields "abc". A header with the scheme and nothing
    // after it counts as no token.
    if (!starts_with_ignoring_case(value, scheme) || value.size() == scheme.size()) {
        return std::nullopt;
    }
    return std::string(value.substr(scheme.size()));
}

ApiResult<nlohmann::json> body_object(const Request& request, bool accept_form) {
    const ApiError not_json{http::status::bad_request, "invalid_request",
                            "The request body must be a JSON object."};
    std::string_view content_type = request[http::field::content_type];
    // Only the start of the type is compared, so a trailing "; charset=utf-8" does not matter.
    // With accept_form off, a form is read as JSON like any other body.
    if (accept_form &&
        starts_with_ignoring_case(content_type, "application/x-www-form-urlencoded")) {
        // params_view throws on malformed text, so the query is checked first and a bad escape
        // such as "%zz" becomes an error reply.
        if (!boost::urls::parse_query(request.body())) {
            return ApiError{http::status::bad_request, "invalid_request",
                            "The form in the request could not be read."};
        }
        nlohmann::json object = nlohmann::json::object();
        for (auto field : boost::urls::params_view(request.body())) {
            // Refusing repeats avoids a silent choice between two values: "code=a&code=b" is an
            // error, not "b".
            if (object.contains(field.key)) {
                return ApiError{http::status::bad_request, "invalid_request",
                                "The request names " + field.key + " more than once."};
            }
            object[field.key] = field.has_value ? field.value : std::string();
        }
        return ApiResult<nlohmann::json>(boost::system::in_place_value, std::move(object));
    }
    auto parsed = nlohmann::json::parse(request.body(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return not_json;
    }
    return ApiResult<nlohmann::json>(boost::system::in_place_value, std::move(parsed));
}

ApiResult<std::string> required_string(const nlohmann::json& object, const char* name) {
    auto member = object.find(name);
    // A member of another type counts as missing, so 5 or null is refused; an empty string passes.
    if (member == object.end() || !member->is_string()) {
        return ApiError{http::status::bad_request, "invalid_request",
                        std::string("The request is missing ") + name + "."};
    }
    return member->get<std::string>();
}

nlohmann::json loggable_request(const Request& request) {
    nlohmann::json entry;
    entry["method"] = std::string(request.method_string());
    std::string path(request.target());
    nlohmann::json query = nlohmann::json::array();
    if (auto target = parse_target(request.target())) {
        path = std::string(target->encoded_path());
        // Keys arrive percent-decoded, so "%63ode=x" is recognised as "code". Pairs go into an
        // array rather than an object, which keeps their order and repeats.
        for (auto param : target->params()) {
            query.push_back({param.key, is_secret_name(param.key)
                                            ? std::string(redacted)
                                            : (param.has_value ? param.value : std::string())});
        }
    }
    entry["path"] = path;
    entry["query"] = query;
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& field : request) {
        std::string name(field.name_string());
        // Header names ignore case; lower case lets the comparisons below match however the client
        // wrote them.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::string value(field.value());
        if (name == "authorization") {
            // The scheme stays visible so a test can see that a bearer token was sent.
            auto blank = value.find(' ');
            // "Bearer abc" has its blank at index 6, so the first 7 characters stay and the result
            // is "Bearer [redacted]". Without a blank the whole value is replaced.
            value = (blank == std::string::npos ? std::string() : value.substr(0, blank + 1)) +
                    std::string(redacted);
        } else if (name == "cookie" || name == "proxy-authorization") {
            value = redacted;
        }
        headers[name] = value;
    }
    entry["headers"] = headers;
    auto body = nlohmann::json::parse(request.body(), nullptr, false);
    // A body that is empty or not JSON, such as a form, is logged as null; body_bytes still gives
    // its size.
    if (!request.body().empty() && !body.is_discarded()) {
        // Only sign-in bodies carry secrets; usage events keep their `code` member visible.
        entry["body"] = path.starts_with("/desktop/oauth/") ? redact_json(body) : body;
    } else {
        entry["body"] = nullptr;
    }
    entry["body_bytes"] = request.body().size();
    return entry;
}

// One pass over the input, so the ampersands it writes are not escaped again. Both quote
// characters are covered, which lets callers put the result inside a quoted attribute.
std::string html_escape(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace voxlet::service
