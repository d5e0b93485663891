/*
 * Creates a recording for a signed-in account, then reports its state or deletes it. Creation
 * checks the token, the body and the language before it stores a dictation, and the reply carries
 * the new id and a stream URL built from it. Later requests find the same stored entry by that id.
 */
#include "routes.h"

#include <algorithm>

namespace voxlet::service {

namespace {

using http::status;

// The longest dictation the service takes, in seconds.
constexpr std::int64_t longest_dictation = 120;

// The search resumes after the inserted value, so a value that contains the name cannot loop
// forever: with "{id}" replaced by "xyz" in "a{id}b", the match is at 1 and the next search starts
// at 4.
std::string replace_all(std::string text, std::string_view name, const std::string& value) {
    for (auto at = text.find(name); at != std::string::npos;
         at = text.find(name, at + value.size())) {
        text.replace(at, name.size(), value);
    }
    return text;
}

std::string stream_url(const ServiceContext& context, const std::string& id) {
    std::string pattern =
        context.switches.stream_url.value_or("wss://{host}:{port}/desktop/stream/{id}");
    pattern = replace_all(std::move(pattern), "{base_url}", context.base_url);
    pattern = replace_all(std::move(pattern), "{host}", context.host());
    pattern = replace_all(std::move(pattern), "{port}", std::to_string(context.port));
    return replace_all(std::move(pattern), "{id}", id);
}

ApiError not_found() {
    return {status::not_found, "not_found",
            "This recording is no longer available for this account."};
}

} // namespace

Reply handle_create_dictation(ServiceContext& context, const Request& request) {
    auto account = authenticate(context, request);
    if (!account) {
        return error_reply(account.error());
    }
    auto body = body_object(request, false);
    if (!body) {
        return error_reply(body.error());
    }
    auto request_id = required_string(*body, "request_id");
    if (!request_id) {
        return error_reply(request_id.error());
    }
    if (auto language = body->find("language"); language != body->end() && language->is_string()) {
        if (auto refused = context.transcriber.refuse_language(language->get<std::string>())) {
            return error_reply({status::bad_request, "unsupported_language", refused->text});
        }
    }
    // An allowance of 300 seconds gives 120, 45 stays 45, and a negative one gives 0.
    const Account& allowance = context.accounts.account(*account);
    std::int64_t max_seconds =
        std::clamp<std::int64_t>(allowance.remaining_seconds, 0, longest_dictation);
    Dictation& dictation = context.dictations.create(*account, *body, max_seconds);
    nlohmann::json reply = {{"id", dictation.id},
                            {"stream_url", stream_url(context, dictation.id)},
                            {"state", dictation.state}};
    // The switches change only what the client is told; the stored dictation keeps the computed
    // limit.
    if (!context.switches.omit_max_seconds) {
        reply["max_seconds"] = context.switches.max_seconds.is_null()
                                   ? nlohmann::json(max_seconds)
                                   : context.switches.max_seconds;
    }
    return json_reply(status::created, reply);
}

Reply handle_dictation(ServiceContext& context, const Request& request, const std::string& id) {
    auto account = authenticate(context, request);
    if (!account) {
        return error_reply(account.error());
    }
    Dictation* dictation = context.dictations.find(id);
    // Another account's dictation is reported as missing, so ids reveal nothing.
    if (!dictation || dictation->deleted || dictation->account_id != *account) {
        return error_reply(not_found());
    }
    if (request.method() == http::verb::delete_) {
        // The entry is marked rather than erased, so the check above answers a second DELETE with
        // not_found.
        dictation->deleted = true;
        dictation->audio.samples.clear();
        return empty_reply(status::no_content);
    }
    return json_reply(status::ok, DictationStore::result_json(*dictation));
}

} // namespace voxlet::service
