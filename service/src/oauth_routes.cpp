/*
 * Answers the HTTP side of OAuth sign-in and leaves the lasting state to context.oauth. A client
 * registers its redirect addresses, sends the browser to the authorize page and gets a code back
 * by redirect, either at once or after a button is pressed on the approval page. The token handler
 * trades that code, and later each refresh token, for new tokens. Requests are checked here for
 * shape, and the store checks them against what it issued. Authorization errors go back by
 * redirect only once the redirect address is known to belong to the client.
 */
#include "routes.h"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <algorithm>

namespace voxlet::service {

namespace {

using http::status;

constexpr std::size_t max_redirect_uris = 10;
constexpr std::size_t max_client_name = 200;
constexpr std::size_t max_uri_length = 2000;

const std::string page_head =
    "<!doctype html><meta charset=utf-8><title>Voxlet</title>"
    "<meta name=viewport content='width=device-width'><style>body{font:18px system-ui;"
    "max-width:640px;margin:15vh auto;padding:32px;color:#14243b;background:#f6f7fb}"
    "h1{color:#2166ec}button{font:inherit;padding:8px 20px;margin-right:12px}</style>";

// Sign-in may only send the browser back to this computer, so a registered client can never
// turn the service into a redirector to another site.
bool is_loopback_redirect(const std::string& uri) {
    if (uri.size() > max_uri_length) {
        return false;
    }
    auto parsed = boost::urls::parse_absolute_uri(uri);
    if (!parsed || parsed->scheme() != "http" || parsed->has_userinfo() || parsed->has_fragment()) {
        return false;
    }
    // The host is compared as written, with brackets for IPv6, so "localhost.example.com" and
    // "127.1" are refused. Port and path are not restricted.
    std::string host(parsed->encoded_host());
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// An S256 challenge is the unpadded base64url form of a 32-byte SHA-256 digest: 256 bits at 6 per
// character round up to 43 characters. A challenge of another length or alphabet could never match
// a verifier, so it is refused before a code is issued.
bool is_code_challenge(const std::string& challenge) {
    return challenge.size() == 43 && std::all_of(challenge.begin(), challenge.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
           });
}

// The single value of a query parameter; none when it is missing or given more than once.
std::optional<std::string> single_param(const boost::urls::url_view& target, const char* name) {
    std::optional<std::string> found;
    for (auto param : target.params()) {
        if (param.key == name) {
            // A repeat yields none even when both values agree, so a link with two redirect
            // addresses is refused rather than read one way here and another way elsewhere.
            if (found) {
                return std::nullopt;
            }
            found = param.has_value ? param.value : std::string();
        }
    }
    return found;
}

Reply invalid_link_page(const std::string& sentence) {
    return html_reply(status::bad_request, page_head + "<h1>Sign-in link not valid</h1><p>" +
                                               html_escape(sentence) + "</p>");
}

std::string redirect_with(const std::string& redirect_uri,
                          std::initializer_list<std::pair<const char*, std::string>> params) {
    // The constructor throws on text it cannot parse. Callers pass an address that matched a
    // registered one, and registration only accepts addresses that parse.
    boost::urls::url location(redirect_uri);
    for (const auto& [name, value] : params) {
        // Appending keeps a query the address already has and percent-encodes the value: "?x=1"
        // with state "a&b" ends in "?x=1&state=a%26b".
        location.params().append({name, value});
    }
    return std::string(location.buffer());
}

// The code is tied to the whole request, so the later exchange can demand the same client, address
// and resource. The state goes back unchanged for the client to compare with its own, and iss
// names this service as the issuer.
Reply approve(ServiceContext& context, const AuthorizationRequest& request) {
    std::string code = context.oauth.issue_code(request, AccountStore::local_account);
    return redirect_reply(
        redirect_with(request.redirect_uri,
                      {{"code", code}, {"state", request.state}, {"iss", context.base_url}}));
}

Reply refuse(ServiceContext& context, const AuthorizationRequest& request, const char* error) {
    return redirect_reply(
        redirect_with(request.redirect_uri,
                      {{"error", error}, {"state", request.state}, {"iss", context.base_url}}));
}

// The page carries only the handle; the request itself stays in the store, so the form cannot
// change what is being approved. The client chose its name at registration, hence the escaping.
// The button pressed supplies the decision field.
Reply approval_page(const RegisteredClient& client, const std::string& handle) {
    std::string body =
        page_head + "<h1>Connect " + html_escape(client.name) +
        "?</h1><p>This computer will be able to dictate with your Voxlet account.</p>"
        "<form method=post action='/desktop/oauth/authorize'>"
        "<input type=hidden name=handle value='" +
        html_escape(handle) +
        "'><button name=decision value=approve>Approve</button>"
        "<button name=decision value=cancel>Cancel</button></form>";
    return html_reply(status::ok, body);
}

Reply token_reply(ServiceContext& context, const IssuedTokens& tokens) {
    const Switches& switches = context.switches;
    // A value set in switches.expires_in is sent as it stands, whatever its JSON type, and changes
    // only what the client is told. The stored expiry comes from lifetimes(): with an override of
    // 5 and a lifetime of 3600, the client hears 5 while the token lasts 3600 seconds.
    nlohmann::json expires_in = switches.expires_in.is_null()
                                    ? nlohmann::json(switches.access_token_lifetime_seconds)
                                    : switches.expires_in;
    Reply reply = json_reply(status::ok, {{"access_token", tokens.access_token},
                                          {"token_type", "Bearer"},
                                          {"expires_in", expires_in},
                                          {"refresh_token", tokens.refresh_token},
                                          {"scope", "dictation"}});
    reply.headers.emplace_back("Cache-Control", "no-store");
    reply.headers.emplace_back("Pragma", "no-cache");
    return reply;
}

// Read from the switches at each exchange, so a changed lifetime applies to tokens issued from
// then on and not to older ones.
TokenLifetimes lifetimes(const ServiceContext& context) {
    return {context.switches.access_token_lifetime_seconds,
            context.switches.refresh_token_lifetime_seconds};
}

} // namespace

Reply handle_register(ServiceContext& context, const Request& request) {
    auto body = body_object(request, false);
    if (!body) {
        return error_reply(body.error());
    }
    auto metadata_error = [](std::string sentence) {
        return error_reply(status::bad_request, "invalid_client_metadata", std::move(sentence));
    };
    std::string name = "Unnamed computer";
    if (body->contains("client_name")) {
        const auto& member = (*body)["client_name"];
        // size() counts bytes, not characters, so a name in a non-Latin script reaches the limit
        // sooner.
        if (!member.is_string() || member.get<std::string>().size() > max_client_name) {
            return metadata_error("The computer name must be text of at most 200 bytes.");
        }
        name = member.get<std::string>();
    }
    if (body->contains("token_endpoint_auth_method") &&
        (*body)["token_endpoint_auth_method"] != "none") {
        return metadata_error("This service only registers public clients.");
    }
    // A missing member becomes null, which fails the array test below and so needs no check of its
    // own.
    const auto uris = body->value("redirect_uris", nlohmann::json());
    if (!uris.is_array() || uris.empty() || uris.size() > max_redirect_uris) {
        return error_reply(status::bad_request, "invalid_redirect_uri",
                           "Register between one and ten redirect addresses.");
    }
    std::vector<std::string> redirect_uris;
    for (const auto& uri : uris) {
        // One bad address refuses the whole registration; nothing has been stored yet.
        if (!uri.is_string() || !is_loopback_redirect(uri.get<std::string>())) {
            return error_reply(status::bad_request, "invalid_redirect_uri",
                               "Redirect addresses must be http addresses on this computer.");
        }
        redirect_uris.push_back(uri.get<std::string>());
    }
    auto client = context.oauth.register_client(name, redirect_uris);
    if (!client) {
        return error_reply(client.error());
    }
    auto issued_at = std::chrono::duration_cast<std::chrono::seconds>(
        (*client)->registered_at.time_since_epoch());
    return json_reply(status::created, {{"client_id", (*client)->id},
                                        {"client_name", (*client)->name},
                                        {"redirect_uris", (*client)->redirect_uris},
                                        {"token_endpoint_auth_method", "none"},
                                        {"grant_types", {"authorization_code", "refresh_token"}},
                                        {"response_types", {"code"}},
                                        {"client_id_issued_at", issued_at.count()}});
}

Reply handle_authorize(ServiceContext& context, const boost::urls::url_view& target) {
    auto client_id = single_param(target, "client_id");
    auto redirect_uri = single_param(target, "redirect_uri");
    // The pointer is null for a missing or repeated client_id as well as for an unknown one. The
    // redirect address must then equal a registered one character for character, port and path
    // included, so another address on this computer is refused too.
    const RegisteredClient* client = client_id ? context.oauth.find_client(*client_id) : nullptr;
    // Until the redirect address is known to be the client's own, errors stay on this page.
    if (!client || !redirect_uri ||
        std::find(client->redirect_uris.begin(), client->redirect_uris.end(), *redirect_uri) ==
            client->redirect_uris.end()) {
        return invalid_link_page(
            "This sign-in link is not valid. Start again from the Voxlet app.");
    }
    AuthorizationRequest request;
    request.client_id = *client_id;
    request.redirect_uri = *redirect_uri;
    // Filled in before the checks below, because refuse() needs the address and the state to send
    // an error back.
    request.state = single_param(target, "state").value_or("");
    auto response_type = single_param(target, "response_type");
    auto method = single_param(target, "code_challenge_method");
    auto challenge = single_param(target, "code_challenge");
    auto resource = single_param(target, "resource");
    auto scope = single_param(target, "scope");
    // An empty optional is unequal to any text, so a missing or repeated parameter fails this
    // check and the ones for method and resource. That is also why *resource can be read further
    // down.
    if (response_type != "code") {
        return refuse(context, request, "unsupported_response_type");
    }
    if (method != "S256" || !challenge || !is_code_challenge(*challenge)) {
        return refuse(context, request, "invalid_request");
    }
    if (resource != context.oauth.resource()) {
        return refuse(context, request, "invalid_target");
    }
    // Scope may be left out; the token reply names dictation either way.
    if (scope && *scope != "dictation") {
        return refuse(context, request, "invalid_scope");
    }
    request.code_challenge = *challenge;
    request.resource = *resource;
    if (context.switches.auto_approve) {
        return approve(context, request);
    }
    std::string handle = context.oauth.hold_authorization(request);
    return approval_page(*client, handle);
}

Reply handle_authorize_decision(ServiceContext& context, const Request& request) {
    auto form = body_object(request, true);
    std::optional<AuthorizationRequest> held;
    // A missing handle reads as null through operator[] and ends on the same page as an unknown,
    // used or expired one. Taking the request removes it from the store, so submitting the same
    // page twice shows the expired page the second time.
    if (form && (*form)["handle"].is_string()) {
        held = context.oauth.take_held_authorization((*form)["handle"].get<std::string>());
    }
    if (!held) {
        return invalid_link_page("This sign-in page has expired. Start again from the Voxlet app.");
    }
    // held is set only when the form was read, so *form is valid here. Anything but "approve", a
    // missing decision included, counts as a refusal.
    if ((*form)["decision"] == "approve") {
        return approve(context, *held);
    }
    return refuse(context, *held, "access_denied");
}

Reply handle_token(ServiceContext& context, const Request& request) {
    auto body = body_object(request, true);
    if (!body) {
        return error_reply(body.error());
    }
    auto grant_type = required_string(*body, "grant_type");
    if (!grant_type) {
        return error_reply(grant_type.error());
    }
    if (*grant_type == "authorization_code") {
        CodeExchange exchange;
        // Fields are read in this order, and the error names the first one missing. The store is
        // not called until all are present, so an incomplete request does not use up the code.
        for (auto [name, field] : {std::pair{"client_id", &exchange.client_id},
                                   {"code", &exchange.code},
                                   {"redirect_uri", &exchange.redirect_uri},
                                   {"code_verifier", &exchange.code_verifier},
                                   {"resource", &exchange.resource}}) {
            auto value = required_string(*body, name);
            if (!value) {
                return error_reply(value.error());
            }
            *field = *value;
        }
        auto tokens = context.oauth.exchange_code(exchange, lifetimes(context));
        return tokens ? token_reply(context, *tokens) : error_reply(tokens.error());
    }
    if (*grant_type == "refresh_token") {
        auto client_id = required_string(*body, "client_id");
        auto refresh_token = required_string(*body, "refresh_token");
        auto resource = required_string(*body, "resource");
        // As with the code, an incomplete request ends here and does not use up the refresh token.
        for (const auto* field : {&client_id, &refresh_token, &resource}) {
            if (!*field) {
                return error_reply(field->error());
            }
        }
        auto tokens =
            context.oauth.refresh(*client_id, *refresh_token, *resource, lifetimes(context));
        return tokens ? token_reply(context, *tokens) : error_reply(tokens.error());
    }
    return error_reply(status::bad_request, "unsupported_grant_type",
                       "This kind of sign-in is not supported.");
}

Reply handle_revoke(ServiceContext& context, const Request& request) {
    auto body = body_object(request, true);
    if (!body) {
        return error_reply(body.error());
    }
    auto token = required_string(*body, "token");
    if (!token) {
        return error_reply(token.error());
    }
    // Unknown tokens count as revoked, so the reply tells a caller nothing about a token.
    const auto& client_id = (*body)["client_id"];
    // The outcome is not returned: a token of another client stays in force and is still answered
    // with 200.
    context.oauth.revoke(*token, client_id.is_string() ? client_id.get<std::string>() : "");
    return json_reply(status::ok, nlohmann::json::object());
}

} // namespace voxlet::service
