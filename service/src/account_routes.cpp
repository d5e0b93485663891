/*
 * Answers the quota and usage-event requests of a signed-in account. Both handlers start with
 * authenticate, which turns the request's bearer token into an account id or into the error they
 * send back at once. The id then selects the allowance to report or labels the event to record.
 */
#include "routes.h"

#include <chrono>

namespace voxlet::service {

namespace {

using http::status;

// An event is a handful of small members; anything bigger is not a usage event.
constexpr std::size_t max_event_bytes = 16 * 1024;

} // namespace

// A missing token and one that matches no account share the status and code; only the sentence
// tells them apart.
ApiResult<std::string> authenticate(ServiceContext& context, const Request& request) {
    auto token = bearer_token(request);
    if (!token) {
        return ApiError{status::unauthorized, "invalid_token", "Sign in to connect this computer."};
    }
    auto account = context.oauth.account_for(*token);
    if (!account) {
        return ApiError{status::unauthorized, "invalid_token",
                        "Your sign-in has expired. Please sign in again."};
    }
    return *account;
}

Reply handle_quota(ServiceContext& context, const Request& request) {
    auto account = authenticate(context, request);
    if (!account) {
        return error_reply(account.error());
    }
    // An account seen for the first time is created by this lookup and reports a full allowance.
    return json_reply(status::ok, AccountStore::quota_json(context.accounts.account(*account)));
}

Reply handle_events(ServiceContext& context, const Request& request) {
    auto account = authenticate(context, request);
    if (!account) {
        return error_reply(account.error());
    }
    // Checked before parsing, so an oversized body is never parsed; exactly 16384 bytes still
    // pass.
    if (request.body().size() > max_event_bytes) {
        return error_reply(status::payload_too_large, "invalid_request",
                           "The usage event is too large.");
    }
    auto body = body_object(request, false);
    if (!body) {
        return error_reply(body.error());
    }
    // A missing member reads as null here and is refused like a name of the wrong type.
    if (!(*body)["event"].is_string()) {
        return error_reply(status::bad_request, "invalid_request", "The usage event has no name.");
    }
    auto received_at = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // The client's object stays under its own key, so its members cannot overwrite the account or
    // the time set here.
    context.records.add_event(
        {{"account", *account}, {"received_at_ms", received_at.count()}, {"body", *body}});
    return json_reply(status::accepted, {{"accepted", true}});
}

} // namespace voxlet::service
