/*
 * Reads a reply's body up to the size limit, then decides from body and status between parsed JSON
 * and a sentence for the user. Transport problems are judged first, then size, then syntax, and
 * the status last.
 */
#include "api/service_json.h"

#include "api/bounded_json.h"

namespace voxlet::api {

namespace {

Sentence message_from_error_body(const nlohmann::json& value) {
    static const Sentence fallback("The request could not be completed.");
    if (!value.is_object()) {
        return fallback;
    }
    // A present `error_description` decides, even when it is not text.
    auto member = value.find("error_description");
    // `error` is consulted only when `error_description` is absent: {"error_description": 5,
    // "error": "busy"} gives the fallback, not "busy".
    if (member == value.end()) {
        member = value.find("error");
    }
    if (member == value.end() || !member->is_string()) {
        return fallback;
    }
    return Sentence(member->get<std::string>());
}

} // namespace

Result<nlohmann::json> judge_service_response(unsigned status, const net::HttpBody& body) {
    using Outcome = net::HttpBody::Outcome;
    if (body.outcome == Outcome::Interrupted) {
        return fail("Connection interrupted. Please try again.");
    }
    // A body of exactly 128,000 bytes still passes.
    if (body.outcome == Outcome::TooLarge || body.text.size() > service_body_limit) {
        return fail("The server returned an oversized response.");
    }
    auto value = parse_bounded_json(body.text);
    // Comes before the status check, so a 502 with an HTML page, or a 204 with no body, ends here.
    if (!value) {
        return fail("The service returned an unexpected response. Please try again.");
    }
    if (status >= 200 && status <= 299) {
        return std::move(*value);
    }
    return message_from_error_body(*value);
}

boost::asio::awaitable<Result<nlohmann::json>> read_service_json(net::HttpResponse& response) {
    const auto body = co_await response.read_body(service_body_limit);
    co_return judge_service_response(response.status(), body);
}

} // namespace voxlet::api
