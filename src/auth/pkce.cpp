/*
 * Makes the random tokens and the PKCE verifier and challenge for a sign-in. Both random bytes and
 * digests pass through the same unpadded base64url encoder, so the results need no escaping in a
 * URL.
 */
#include "auth/pkce.h"

#include "base/uuid.h"

#include <openssl/sha.h>

#include <array>

namespace voxlet::auth {

std::string base64url(std::span<const unsigned char> bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // The exact unpadded length, rounded up: 32 bytes give (128 + 2) / 3 = 43 characters.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned group = (bytes[i] << 16U) | (bytes[i + 1] << 8U) | bytes[i + 2];
        out += alphabet[(group >> 18U) & 63U];
        out += alphabet[(group >> 12U) & 63U];
        out += alphabet[(group >> 6U) & 63U];
        out += alphabet[group & 63U];
    }
    if (const auto rest = bytes.size() - i; rest > 0) {
        // Missing bytes count as zero bits, and no "=" is added: one left-over byte gives two
        // characters, two give three. The single byte 0xFF becomes "_w".
        const unsigned group = (bytes[i] << 16U) | (rest == 2 ? bytes[i + 1] << 8U : 0U);
        out += alphabet[(group >> 18U) & 63U];
        out += alphabet[(group >> 12U) & 63U];
        if (rest == 2) {
            out += alphabet[(group >> 6U) & 63U];
        }
    }
    return out;
}

std::string random_url_token() {
    std::array<unsigned char, 32> bytes{};
    secure_random_bytes(bytes.data(), bytes.size());
    return base64url(bytes);
}

// Two 43-character tokens make 86 characters, within the 43 to 128 that PKCE allows.
std::string make_code_verifier() {
    auto verifier = random_url_token();
    verifier += random_url_token();
    return verifier;
}

// Hashes the verifier's characters, not the bytes they encode, and encodes the raw digest rather
// than its hex form, as the S256 method requires.
std::string code_challenge(std::string_view verifier) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
    return base64url(digest);
}

} // namespace voxlet::auth
