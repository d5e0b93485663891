#pragma once

#include "api_error.h"
#include "sentence.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace voxlet::service {

struct RegisteredClient {
    std::string id;
    std::string name;
    std::vector<std::string> redirect_uris;
    std::chrono::system_clock::time_point registered_at;
};

// What an authorization request asked for, checked before the person is asked to approve it.
struct AuthorizationRequest {
    std::string client_id;
    std::string redirect_uri;
    std::string state;
    std::string code_challenge;
    std::string resource;
};

struct CodeExchange {
    std::string client_id;
    std::string code;
    std::string redirect_uri;
    std::string code_verifier;
    std::string resource;
};

struct IssuedTokens {
    std::string access_token;
    std::string refresh_token;
};

struct TokenLifetimes {
    std::int64_t access_seconds;
    std::int64_t refresh_seconds;
};

// A connected computer, as the account's connections page lists it.
struct Connection {
    std::string client_name;
    std::chrono::system_clock::time_point connected_at;
};

// Clients, authorization codes and tokens. Codes and tokens are kept only as SHA-256 digests,
// so the service's memory never holds a usable secret after handing it out.
class OAuthStore {
public:
    explicit OAuthStore(std::string resource) : m_resource(std::move(resource)) {}

    const std::string& resource() const { return m_resource; }

    ApiResult<const RegisteredClient*> register_client(std::string name,
                                                       std::vector<std::string> redirect_uris);
    const RegisteredClient* find_client(const std::string& client_id) const;

    // Keeps a checked request while the approval page is shown; the handle names it in the form.
    std::string hold_authorization(AuthorizationRequest request);
    std::optional<AuthorizationRequest> take_held_authorization(const std::string& handle);

    std::string issue_code(const AuthorizationRequest& request, const std::string& account_id);
    ApiResult<IssuedTokens> exchange_code(const CodeExchange& exchange, TokenLifetimes lifetimes);
    // Rotation: the presented refresh token stops working once a new one is issued.
    ApiResult<IssuedTokens> refresh(const std::string& client_id, const std::string& refresh_token,
                                    const std::string& resource, TokenLifetimes lifetimes);
    // Ends the grant behind a refresh or access token; unknown tokens are ignored.
    void revoke(const std::string& token, const std::string& client_id);

    // The account an unexpired, unrevoked access token belongs to.
    std::optional<std::string> account_for(const std::string& access_token) const;

    std::vector<Connection> connections() const;

    // What a restart must keep so signed-in clients stay signed in: the clients that hold a grant,
    // the grants, and the digests of their unexpired tokens with their expiry times.
    nlohmann::json saved_state() const;
    // Takes back a saved state; on a malformed one nothing changes.
    Result<void> restore(const nlohmann::json& state);
    // Called after every change that saved_state would show.
    void on_change(std::function<void()> listener) { m_changed = std::move(listener); }

private:
    using Clock = std::chrono::steady_clock;

    struct HeldAuthorization {
        AuthorizationRequest request;
        Clock::time_point expires_at;
    };
    struct IssuedCode {
        AuthorizationRequest request;
        std::string account_id;
        Clock::time_point expires_at;
    };
    struct Grant {
        std::string client_id;
        std::string account_id;
        std::chrono::system_clock::time_point connected_at;
        bool revoked = false;
    };
    // Token expiry is wall-clock time, so it means the same after a restart.
    struct TokenRecord {
        std::string grant_id;
        std::chrono::system_clock::time_point expires_at;
    };

    IssuedTokens issue_tokens(const std::string& grant_id, TokenLifetimes lifetimes);
    void forget_expired();
    void changed() const;

    std::string m_resource;
    std::map<std::string, RegisteredClient> m_clients;
    std::map<std::string, HeldAuthorization> m_held;
    std::map<std::string, IssuedCode> m_codes;
    std::map<std::string, Grant> m_grants;
    std::map<std::string, TokenRecord> m_refresh_tokens;
    std::map<std::string, TokenRecord> m_access_tokens;
    std::function<void()> m_changed;
};

} // namespace voxlet::service
