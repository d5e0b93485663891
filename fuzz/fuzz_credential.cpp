// The stored sign-in as the secret store hands it back, and the codec's round trip.
#include "auth/credential.h"
#include "fuzz_input.h"

using namespace voxlet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::as_text(data, size);
    if (const auto decoded = auth::decode_credential(text)) {
        // Whatever was read can be written again and reads back the same.
        const auto encoded = auth::encode_credential(*decoded);
        if (encoded) {
            const auto again = auth::decode_credential(*encoded);
            fuzz::require(again.has_value() && *again == *decoded, "credential round trip");
        }
    } else {
        fuzz::require(decoded.error().text() == "Please sign in to reconnect this computer.",
                      "an unusable credential asks to sign in again");
    }
    // Any two strings as client id and token: written as JSON or refused, never anything else.
    const auto [client_id, token] = fuzz::split_at_nul(text);
    const auth::Credential credential{std::string(client_id), std::string(token)};
    if (const auto encoded = auth::encode_credential(credential)) {
        const auto back = auth::decode_credential(*encoded);
        fuzz::require(back.has_value() && *back == credential, "encoded credential reads back");
        (void)auth::utf16_length(*encoded);
    }
    return 0;
}
