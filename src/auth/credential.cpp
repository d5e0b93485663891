/*
 * Converts a sign-in credential to and from its stored JSON text, and measures text in UTF-16
 * units. Writing produces an object; reading also accepts a two-string array, and every unusable
 * input ends in the same sentence.
 */
#include "auth/credential.h"

#include <nlohmann/json.hpp>

namespace voxlet::auth {

Result<std::string> encode_credential(const Credential& credential) {
    nlohmann::ordered_json object;
    object["client_id"] = credential.client_id;
    object["refresh_token"] = credential.refresh_token;
    // dump() throws on a string that is not valid UTF-8; the exception becomes an error result
    // here.
    try {
        return Result<std::string>(boost::system::in_place_value, object.dump());
    } catch (const nlohmann::json::exception&) {
        return fail("Could not save sign-in.");
    }
}

// Counts bytes that are not continuations, plus one for each four-byte lead: "a" (1 byte), U+20AC
// (3 bytes) and U+1F600 (4 bytes) give 1 + 1 + 2 = 4.
std::size_t utf16_length(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            ++units; // a character starts here
        }
        if ((byte & 0xF8) == 0xF0) {
            ++units; // four-byte characters lie outside the basic plane: a surrogate pair
        }
    }
    return units;
}

Result<Credential> decode_credential(std::string_view text) {
    static const Sentence unusable("Please sign in to reconnect this computer.");
    // The parser keeps only the last of repeated members, so count them while parsing.
    int client_ids = 0;
    int refresh_tokens = 0;
    const nlohmann::json::parser_callback_t count_members =
        [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
            // Depth 1 means the outermost object's own keys, so equal names in nested objects are
            // not counted.
            if (event == nlohmann::json::parse_event_t::key && depth == 1 && parsed.is_string()) {
                client_ids += parsed == "client_id" ? 1 : 0;
                refresh_tokens += parsed == "refresh_token" ? 1 : 0;
            }
            return true;
        };
    // With exceptions turned off, malformed text yields a discarded value, which is neither object
    // nor array and reaches the final return.
    const auto value = nlohmann::json::parse(text, count_members, false);
    if (value.is_object()) {
        const auto client_id = value.find("client_id");
        const auto refresh_token = value.find("refresh_token");
        // The counts are tested first: a count of one means the member was found, so the iterators
        // may be dereferenced.
        if (client_ids != 1 || refresh_tokens != 1 || !client_id->is_string() ||
            !refresh_token->is_string()) {
            return unusable;
        }
        return Credential{client_id->get<std::string>(), refresh_token->get<std::string>()};
    }
    if (value.is_array() && value.size() == 2 && value[0].is_string() && value[1].is_string()) {
        return Credential{value[0].get<std::string>(), value[1].get<std::string>()};
    }
    return unusable;
}

} // namespace voxlet::auth
