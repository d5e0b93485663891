/*
 * Lets a test steer and inspect the running service over HTTP. handle_control checks the control
 * token first, then compares path and method from top to bottom, and the first match reads or
 * changes the shared ServiceContext and answers in JSON. The switches, the local account's
 * allowance, the request and event records and the dictations all live in that context, so a
 * change made here is seen by later client requests. A path that matches with another method falls
 * through to the same 404 as an unknown path.
 */
#include "crypto_util.h"
#include "routes.h"

namespace voxlet::service {

namespace {

using http::status;

Reply bad_control_request(std::string sentence) {
    return error_reply(status::bad_request, "invalid_request", std::move(sentence));
}

Reply allowance_reply(ServiceContext& context) {
    return json_reply(status::ok, AccountStore::quota_json(
                                      context.accounts.account(AccountStore::local_account)));
}

// Works on a copy of the account and stores it only after the loop, so a patch is taken whole or
// not at all. With {"plan": "x", "total_seconds": "60"} the plan is accepted, the string "60" is
// refused, and the stored account keeps both old values.
Reply patch_allowance(ServiceContext& context, const nlohmann::json& patch) {
    Account changed = context.accounts.account(AccountStore::local_account);
    for (const auto& [key, value] : patch.items()) {
        // Whole numbers only: 60 passes, while 60.5 and "60" end in the 400 below. Negative
        // numbers pass too, and handle_create_dictation turns a negative remainder into 0 seconds.
        if (key == "remaining_seconds" && value.is_number_integer()) {
            changed.remaining_seconds = value.get<std::int64_t>();
        } else if (key == "total_seconds" && value.is_number_integer()) {
            changed.total_seconds = value.get<std::int64_t>();
        } else if (key == "plan" && value.is_string()) {
            changed.plan = value.get<std::string>();
        } else if (key == "reset_at" && value.is_string()) {
            changed.reset_at = value.get<std::string>();
        } else {
            return bad_control_request("Unknown or mistyped allowance member " + key + ".");
        }
    }
    context.accounts.account(AccountStore::local_account) = changed;
    return allowance_reply(context);
}

nlohmann::json all_dictations(const ServiceContext& context) {
    nlohmann::json list = nlohmann::json::array();
    for (const Dictation* dictation : context.dictations.in_order()) {
        list.push_back(DictationStore::inspection_json(*dictation));
    }
    return list;
}

} // namespace

Reply handle_control(ServiceContext& context, const Request& request, const std::string& path) {
    auto token = bearer_token(request);
    // A missing token and a wrong one get the same answer. The first test also guards the
    // dereference in the second.
    if (!token || !secrets_equal(*token, context.control_token)) {
        return error_reply(status::unauthorized, "invalid_token",
                           "The control API needs the service's control token.");
    }
    const http::verb method = request.method();
    // Parsing without exceptions turns malformed JSON into a discarded value instead of a throw.
    // It is a lambda so that only the branches that need a body parse one.
    auto body = [&]() { return nlohmann::json::parse(request.body(), nullptr, false); };

    if (path == "/control/switches" && method == http::verb::get) {
        return json_reply(status::ok, switches_json(context.switches));
    }
    if (path == "/control/switches" && method == http::verb::post) {
        if (auto error = patch_switches(context.switches, body())) {
            return bad_control_request(*error);
        }
        return json_reply(status::ok, switches_json(context.switches));
    }
    // Puts back the switches and the local account but keeps the records and dictations, which
    // /control/clear drops.
    if (path == "/control/reset" && method == http::verb::post) {
        context.switches = context.defaults;
        context.accounts.account(AccountStore::local_account) = AccountStore::default_account();
        return json_reply(status::ok, switches_json(context.switches));
    }
    if (path == "/control/http-faults" && method == http::verb::post) {
        HttpFault fault;
        if (auto error = parse_fault(body(), fault)) {
            return bad_control_request(*error);
        }
        // New faults go to the end, and take_fault searches from the front, so an older fault
        // matching the same request is used first.
        context.switches.http_faults.push_back(std::move(fault));
        return json_reply(status::ok, switches_json(context.switches)["http_faults"]);
    }
    if (path == "/control/http-faults" && method == http::verb::delete_) {
        context.switches.http_faults.clear();
        return json_reply(status::ok, nlohmann::json::array());
    }
    if (path == "/control/allowance" && method == http::verb::get) {
        return allowance_reply(context);
    }
    if (path == "/control/allowance" && method == http::verb::post) {
        auto patch = body();
        // A discarded value is not an object either, so malformed JSON is refused here as well.
        if (!patch.is_object()) {
            return bad_control_request("The allowance must be a JSON object.");
        }
        return patch_allowance(context, patch);
    }
    if (path == "/control/requests" && method == http::verb::get) {
        return json_reply(status::ok, context.records.requests());
    }
    if (path == "/control/events" && method == http::verb::get) {
        return json_reply(status::ok, context.records.events());
    }
    if (path == "/control/dictations" && method == http::verb::get) {
        return json_reply(status::ok, all_dictations(context));
    }
    constexpr std::string_view dictation_prefix = "/control/dictations/";
    // The prefix ends in a slash, so the list path above never reaches this lookup. The find also
    // returns deleted dictations, which lets a test inspect one after the client removed it.
    if (path.starts_with(dictation_prefix) && method == http::verb::get) {
        const Dictation* dictation = context.dictations.find(path.substr(dictation_prefix.size()));
        if (!dictation) {
            return error_reply(status::not_found, "not_found", "There is no such dictation.");
        }
        return json_reply(status::ok, DictationStore::inspection_json(*dictation));
    }
    if (path == "/control/clear" && method == http::verb::post) {
        context.records.clear();
        context.dictations.clear();
        return json_reply(status::ok, nlohmann::json::object());
    }
    return error_reply(status::not_found, "not_found", "There is no such control endpoint.");
}

} // namespace voxlet::service
