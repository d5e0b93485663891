// Saving and restoring the sign-ins of an OAuthStore, so they outlive a restart of the service.
#include "oauth_store.h"

#include <set>

namespace voxlet::service {

namespace {

using SystemClock = std::chrono::system_clock;

// Whole seconds since the clock's epoch. The cast truncates, so an expiry at 1700000000.9 is saved
// as 1700000000 and a restored token can run out up to a second early, not late.
std::int64_t unix_seconds(SystemClock::time_point time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

SystemClock::time_point from_unix_seconds(std::int64_t seconds) {
    return SystemClock::time_point(std::chrono::seconds(seconds));
}

} // namespace

// Works from grants outwards: unrevoked grants first, then the clients they name, then the tokens
// that hang on them. A client without an unrevoked grant is left out, and so are held
// authorizations and unredeemed codes. restore() reads the same keys, so the two must change
// together.
nlohmann::json OAuthStore::saved_state() const {
    const auto now = SystemClock::now();
    nlohmann::json grants = nlohmann::json::array();
    // A set, so a client that holds several grants is written once.
    std::set<std::string> kept_clients;
    for (const auto& [id, grant] : m_grants) {
        if (grant.revoked) {
            continue;
        }
        kept_clients.insert(grant.client_id);
        grants.push_back({{"id", id},
                          {"client_id", grant.client_id},
                          {"account_id", grant.account_id},
                          {"connected_at", unix_seconds(grant.connected_at)}});
    }
    nlohmann::json clients = nlohmann::json::array();
    for (const auto& id : kept_clients) {
        // If the client cannot be found, its grant is still in the list, but restore() will drop
        // that grant.
        if (const RegisteredClient* client = find_client(id)) {
            clients.push_back({{"id", client->id},
                               {"name", client->name},
                               {"redirect_uris", client->redirect_uris},
                               {"registered_at", unix_seconds(client->registered_at)}});
        }
    }
    auto tokens = [&](const std::map<std::string, TokenRecord>& records) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [digest, record] : records) {
            auto grant = m_grants.find(record.grant_id);
            // The comparison is strict, so a token expiring exactly at `now` is left out. `now` is
            // read once, which judges both token maps at the same instant.
            if (now < record.expires_at && grant != m_grants.end() && !grant->second.revoked) {
                list.push_back({{"digest", digest},
                                {"grant_id", record.grant_id},
                                {"expires_at", unix_seconds(record.expires_at)}});
            }
        }
        return list;
    };
    return {{"clients", std::move(clients)},
            {"grants", std::move(grants)},
            {"refresh_tokens", tokens(m_refresh_tokens)},
            {"access_tokens", tokens(m_access_tokens)}};
}

// Builds four local maps and moves them into the members only after the whole state has parsed, so
// a throw halfway leaves the store as it was. The order clients, grants, tokens matters, because
// each step checks its entries against the map filled before it. Entries that point to something
// absent are skipped and do not fail the restore.
Result<void> OAuthStore::restore(const nlohmann::json& state) {
    std::map<std::string, RegisteredClient> clients;
    std::map<std::string, Grant> grants;
    std::map<std::string, TokenRecord> refresh_tokens;
    std::map<std::string, TokenRecord> access_tokens;
    try {
        // at() throws on a missing key and get() on a wrong type; both exceptions derive from
        // json::exception and end in the catch below.
        for (const auto& item : state.at("clients")) {
            RegisteredClient client{
                item.at("id").get<std::string>(), item.at("name").get<std::string>(),
                item.at("redirect_uris").get<std::vector<std::string>>(),
                from_unix_seconds(item.at("registered_at").get<std::int64_t>())};
            // emplace takes references and builds the pair's key before its value, so the id is
            // copied before the client is moved from.
            clients.emplace(client.id, std::move(client));
        }
        for (const auto& item : state.at("grants")) {
            // `revoked` keeps its default of false, which is right because saved_state() writes no
            // revoked grants.
            Grant grant{item.at("client_id").get<std::string>(),
                        item.at("account_id").get<std::string>(),
                        from_unix_seconds(item.at("connected_at").get<std::int64_t>())};
            // A grant whose client is gone could never be refreshed again.
            if (clients.contains(grant.client_id)) {
                grants.emplace(item.at("id").get<std::string>(), std::move(grant));
            }
        }
        auto read_tokens = [&](const nlohmann::json& list,
                               std::map<std::string, TokenRecord>& into) {
            for (const auto& item : list) {
                TokenRecord record{item.at("grant_id").get<std::string>(),
                                   from_unix_seconds(item.at("expires_at").get<std::int64_t>())};
                // Tokens of a grant skipped above are skipped too, so each restored token has its
                // grant in the map.
                if (grants.contains(record.grant_id)) {
                    into.emplace(item.at("digest").get<std::string>(), std::move(record));
                }
            }
        };
        read_tokens(state.at("refresh_tokens"), refresh_tokens);
        read_tokens(state.at("access_tokens"), access_tokens);
    } catch (const nlohmann::json::exception&) {
        return Sentence{"The saved sign-ins are not in the expected form."};
    }
    m_clients = std::move(clients);
    m_grants = std::move(grants);
    m_refresh_tokens = std::move(refresh_tokens);
    m_access_tokens = std::move(access_tokens);
    // Nothing above looks at expires_at, so tokens that ran out after the state was saved are
    // still in the maps at this point.
    forget_expired();
    return {};
}

} // namespace voxlet::service
