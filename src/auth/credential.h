#pragma once

#include "auth/auth_session.h"
#include "base/result.h"

#include <string>
#include <string_view>

namespace voxlet::auth {

// The durable sign-in kept in the system's secret store.
struct Credential {
    std::string client_id;
    std::string refresh_token;
    bool operator==(const Credential&) const = default;
};

// The largest stored credential, in UTF-16 code units of its JSON text (the Windows credential
// store's limit for a secret, applied everywhere so a sign-in moves between systems).
inline constexpr std::size_t credential_limit_utf16_units = 1280;

// The credential as stored: {"client_id":…,"refresh_token":…} in that order, without white space.
// Fails with "Could not save sign-in." when it cannot be written as JSON (text that is not UTF-8).
Result<std::string> encode_credential(const Credential& credential);

// The number of UTF-16 code units of valid UTF-8 `text`.
std::size_t utf16_length(std::string_view text);

// Reads a stored credential: one JSON object with string members `client_id` and
// `refresh_token`, each exactly once (other members ignored), or an array of exactly those two
// strings in that order. Anything else is "Please sign in to reconnect this computer.".
Result<Credential> decode_credential(std::string_view text);

} // namespace voxlet::auth
