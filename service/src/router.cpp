/*
 * Picks the handler for an HTTP request by its path and then by its method. The tests run from top
 * to bottom and the first matching path decides, with site pages tried last. A known service path
 * with the wrong method is refused here, so those handlers see only methods they expect; an
 * unmatched path ends as not found.
 */
#include "routes.h"

namespace voxlet::service {

namespace {

using http::status;
using http::verb;

Reply wrong_method() {
    return error_reply(status::method_not_allowed, "invalid_request",
                       "This address does not accept that kind of request.");
}

Reply not_found() {
    return error_reply(status::not_found, "not_found", "There is nothing at this address.");
}

} // namespace

Reply handle_request(ServiceContext& context, const Request& request) {
    auto target = parse_target(request.target());
    if (!target) {
        return error_reply(status::bad_request, "invalid_request",
                           "The request address could not be read.");
    }
    // The query is not part of this, so "/desktop/quota?x=1" matches "/desktop/quota". Percent
    // escapes stay encoded, so a path spelled with them does not match the plain names below.
    const std::string path(target->encoded_path());
    const verb method = request.method();

    // No method is checked for control paths; the handler gets the request and the full path to
    // decide by.
    if (path.starts_with("/control/")) {
        return handle_control(context, request, path);
    }
    if (path == "/desktop/oauth/register") {
        return method == verb::post ? handle_register(context, request) : wrong_method();
    }
    if (path == "/desktop/oauth/authorize") {
        if (method == verb::get) {
            return handle_authorize(context, *target);
        }
        return method == verb::post ? handle_authorize_decision(context, request) : wrong_method();
    }
    if (path == "/desktop/oauth/token") {
        return method == verb::post ? handle_token(context, request) : wrong_method();
    }
    if (path == "/desktop/oauth/revoke") {
        return method == verb::post ? handle_revoke(context, request) : wrong_method();
    }
    if (path == "/desktop/quota") {
        return method == verb::get ? handle_quota(context, request) : wrong_method();
    }
    if (path == "/desktop/events") {
        return method == verb::post ? handle_events(context, request) : wrong_method();
    }
    if (path == "/desktop/dictations") {
        return method == verb::post ? handle_create_dictation(context, request) : wrong_method();
    }
    constexpr std::string_view dictation_prefix = "/desktop/dictations/";
    // The prefix ends in a slash, which keeps it apart from the creation path above.
    // "/desktop/dictations/abc" passes on "abc"; an empty rest, or one with further slashes such
    // as "a/b", also reaches the handler as the id.
    if (path.starts_with(dictation_prefix)) {
        if (method != verb::get && method != verb::delete_) {
            return wrong_method();
        }
        return handle_dictation(context, request, path.substr(dictation_prefix.size()));
    }
    // Another method on a page's path gets not found, not the wrong-method reply.
    if (method == verb::get) {
        if (auto page = site_page(context, path)) {
            return *page;
        }
    }
    return not_found();
}

} // namespace voxlet::service
