/*
 * Keeps the state of sign-ins: registered clients, requests waiting for approval, one-time codes,
 * and the grants that tie tokens to a client and an account. A held request can become a code, a
 * code becomes a grant with its first token pair, and each refresh swaps the refresh token for a
 * new pair under the same grant. Handles, codes and tokens are stored as SHA-256 digests, and the
 * plain text is only returned. Methods that spend one of them call forget_expired first, and their
 * lookups rely on it. The methods take no lock, so calls must not overlap.
 */
#include "oauth_store.h"

#include "crypto_util.h"

#include <algorithm>

namespace voxlet::service {

namespace {

using boost::beast::http::status;

constexpr std::size_t max_clients = 10'000;
constexpr std::size_t max_pending = 10'000;
constexpr auto held_lifetime = std::chrono::minutes(10);
constexpr auto code_lifetime = std::chrono::minutes(5);
// Lifetimes beyond this are cut, so adding them to the clock can never overflow.
constexpr std::int64_t max_lifetime_seconds = 10LL * 365 * 24 * 60 * 60;

std::chrono::system_clock::time_point expiry_after(std::int64_t seconds) {
    // A negative lifetime becomes 0, and such a token is expired at once because the checks use
    // >=. The upper bound is 315,360,000 seconds.
    seconds = std::clamp<std::int64_t>(seconds, 0, max_lifetime_seconds);
    return std::chrono::system_clock::now() + std::chrono::seconds(seconds);
}

bool valid_code_verifier(const std::string& verifier) {
    if (verifier.size() < 43 || verifier.size() > 128) {
        return false;
    }
    return std::all_of(verifier.begin(), verifier.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_' || c == '~';
    });
}

ApiError expired_sign_in() {
    return {status::bad_request, "invalid_grant",
            "Your sign-in has expired. Please sign in again."};
}

ApiError unknown_client() {
    return {status::unauthorized, "invalid_client",
            "This computer is not registered. Please sign in again."};
}

ApiError wrong_resource() {
    return {status::bad_request, "invalid_target",
            "The sign-in was meant for a different service."};
}

} // namespace

ApiResult<const RegisteredClient*>
OAuthStore::register_client(std::string name, std::vector<std::string> redirect_uris) {
    // forget_expired leaves clients alone, so once the limit is reached new registrations are
    // refused while existing clients keep working.
    if (m_clients.size() >= max_clients) {
        return ApiError{status::service_unavailable, "temporarily_unavailable",
                        "Too many computers are registering. Please try again later."};
    }
    RegisteredClient client{random_token(24), std::move(name), std::move(redirect_uris),
                            std::chrono::system_clock::now()};
    // The key is copied from client.id before the record is moved, because the pair builds its
    // first member first. The pointer returned refers to the stored record, not to a copy.
    auto [entry, inserted] = m_clients.emplace(client.id, std::move(client));
    return &entry->second;
}

const RegisteredClient* OAuthStore::find_client(const std::string& client_id) const {
    auto entry = m_clients.find(client_id);
    return entry == m_clients.end() ? nullptr : &entry->second;
}

std::string OAuthStore::hold_authorization(AuthorizationRequest request) {
    forget_expired();
    if (m_held.size() >= max_pending) {
        // Making room keeps new sign-ins possible at the limit. The keys are digests, so the entry
        // that gives way is an arbitrary one, not the oldest.
        m_held.erase(m_held.begin());
    }
    std::string handle = random_token(24);
    m_held[sha256_hex(handle)] = {std::move(request), Clock::now() + held_lifetime};
    return handle;
}

std::optional<AuthorizationRequest> OAuthStore::take_held_authorization(const std::string& handle) {
    forget_expired();
    auto entry = m_held.find(sha256_hex(handle));
    if (entry == m_held.end()) {
        return std::nullopt;
    }
    AuthorizationRequest request = std::move(entry->second.request);
    // Removing the entry makes a handle work once. Its expiry needs no check here, because
    // forget_expired has just dropped every entry past its time.
    m_held.erase(entry);
    return request;
}

std::string OAuthStore::issue_code(const AuthorizationRequest& request,
                                   const std::string& account_id) {
    forget_expired();
    if (m_codes.size() >= max_pending) {
        m_codes.erase(m_codes.begin());
    }
    std::string code = random_token(32);
    m_codes[sha256_hex(code)] = {request, account_id, Clock::now() + code_lifetime};
    return code;
}

ApiResult<IssuedTokens> OAuthStore::exchange_code(const CodeExchange& exchange,
                                                  TokenLifetimes lifetimes) {
    forget_expired();
    // Checked before the code is looked up, so a request from an unknown client does not spend it.
    if (!find_client(exchange.client_id)) {
        return unknown_client();
    }
    auto entry = m_codes.find(sha256_hex(exchange.code));
    if (entry == m_codes.end()) {
        return ApiError{status::bad_request, "invalid_grant",
                        "This sign-in has expired. Please start again from the app."};
    }
    // A code works once, whatever the outcome, so a leaked code cannot be tried twice.
    IssuedCode issued = std::move(entry->second);
    m_codes.erase(entry);
    const AuthorizationRequest& request = issued.request;
    if (request.client_id != exchange.client_id || request.redirect_uri != exchange.redirect_uri) {
        return ApiError{
            status::bad_request, "invalid_grant",
            "The sign-in did not match this computer. Please start again from the app."};
    }
    // The caller proves it began this sign-in: the hash of its verifier must give the challenge
    // that was sent at the start.
    if (!valid_code_verifier(exchange.code_verifier) ||
        base64url(sha256_bytes(exchange.code_verifier)) != request.code_challenge) {
        return ApiError{status::bad_request, "invalid_grant",
                        "The sign-in could not be verified. Please start again from the app."};
    }
    if (exchange.resource != request.resource || exchange.resource != m_resource) {
        return wrong_resource();
    }
    std::string grant_id = random_hex(16);
    // The grant outlives its tokens: refreshes reuse its id, and revoke finds the tokens of a
    // sign-in through it.
    m_grants[grant_id] = {exchange.client_id, issued.account_id, std::chrono::system_clock::now()};
    IssuedTokens tokens = issue_tokens(grant_id, lifetimes);
    changed();
    return tokens;
}

ApiResult<IssuedTokens> OAuthStore::refresh(const std::string& client_id,
                                            const std::string& refresh_token,
                                            const std::string& resource, TokenLifetimes lifetimes) {
    forget_expired();
    if (!find_client(client_id)) {
        return unknown_client();
    }
    auto entry = m_refresh_tokens.find(sha256_hex(refresh_token));
    if (entry == m_refresh_tokens.end()) {
        return expired_sign_in();
    }
    auto grant = m_grants.find(entry->second.grant_id);
    // A revoked grant or another client's token gets the same answer as an unknown token, so the
    // reply does not tell them apart.
    if (grant == m_grants.end() || grant->second.revoked || grant->second.client_id != client_id) {
        return expired_sign_in();
    }
    if (resource != m_resource) {
        return wrong_resource();
    }
    // Copied out first, because erasing the entry destroys the string. The checks above return
    // before the erase, so a wrong resource leaves the refresh token usable. Access tokens issued
    // earlier under the grant stay valid until they expire.
    std::string grant_id = entry->second.grant_id;
    m_refresh_tokens.erase(entry);
    IssuedTokens tokens = issue_tokens(grant_id, lifetimes);
    changed();
    return tokens;
}

void OAuthStore::revoke(const std::string& token, const std::string& client_id) {
    std::string digest = sha256_hex(token);
    // Either kind of token leads to its grant; when neither map holds the digest, the id stays
    // empty and no grant is found.
    std::string grant_id;
    if (auto entry = m_refresh_tokens.find(digest); entry != m_refresh_tokens.end()) {
        grant_id = entry->second.grant_id;
    } else if (auto access = m_access_tokens.find(digest); access != m_access_tokens.end()) {
        grant_id = access->second.grant_id;
    }
    auto grant = m_grants.find(grant_id);
    // Another client's token is left alone, as if it were unknown.
    if (grant == m_grants.end() || grant->second.client_id != client_id) {
        return;
    }
    // The grant stays, marked as revoked, while its access and refresh tokens go. Passing one
    // token therefore ends the whole sign-in, not just that token.
    grant->second.revoked = true;
    std::erase_if(m_refresh_tokens,
                  [&](const auto& item) { return item.second.grant_id == grant_id; });
    std::erase_if(m_access_tokens,
                  [&](const auto& item) { return item.second.grant_id == grant_id; });
    changed();
}

std::optional<std::string> OAuthStore::account_for(const std::string& access_token) const {
    auto entry = m_access_tokens.find(sha256_hex(access_token));
    // This method is const and cannot clear out expired tokens, so it compares the expiry itself.
    if (entry == m_access_tokens.end() ||
        std::chrono::system_clock::now() >= entry->second.expires_at) {
        return std::nullopt;
    }
    auto grant = m_grants.find(entry->second.grant_id);
    if (grant == m_grants.end() || grant->second.revoked) {
        return std::nullopt;
    }
    return grant->second.account_id;
}

std::vector<Connection> OAuthStore::connections() const {
    std::vector<Connection> list;
    for (const auto& [id, grant] : m_grants) {
        if (grant.revoked) {
            continue;
        }
        const RegisteredClient* client = find_client(grant.client_id);
        // A grant whose client is not found is still listed, with an empty name.
        list.push_back({client ? client->name : std::string(), grant.connected_at});
    }
    return list;
}

// Adds a pair without touching older tokens; removing a used refresh token is the caller's part.
IssuedTokens OAuthStore::issue_tokens(const std::string& grant_id, TokenLifetimes lifetimes) {
    IssuedTokens tokens{"vxa_" + random_token(32), "vxr_" + random_token(32)};
    m_access_tokens[sha256_hex(tokens.access_token)] = {grant_id,
                                                        expiry_after(lifetimes.access_seconds)};
    m_refresh_tokens[sha256_hex(tokens.refresh_token)] = {grant_id,
                                                          expiry_after(lifetimes.refresh_seconds)};
    return tokens;
}

void OAuthStore::forget_expired() {
    // Held requests and codes are timed on Clock, tokens on the system clock. Each expiry must be
    // compared with the clock it was made from.
    auto now = Clock::now();
    std::erase_if(m_held, [&](const auto& item) { return now >= item.second.expires_at; });
    std::erase_if(m_codes, [&](const auto& item) { return now >= item.second.expires_at; });
    auto wall_now = std::chrono::system_clock::now();
    std::erase_if(m_refresh_tokens,
                  [&](const auto& item) { return wall_now >= item.second.expires_at; });
    std::erase_if(m_access_tokens,
                  [&](const auto& item) { return wall_now >= item.second.expires_at; });
}

// Called once the maps are fully updated, so the callback sees the finished state. Having no
// callback is allowed.
void OAuthStore::changed() const {
    if (m_changed) {
        m_changed();
    }
}

} // namespace voxlet::service
