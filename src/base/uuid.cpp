/*
 * Draws random bytes from OpenSSL and formats 16 of them as a version 4 UUID. A failing source
 * ends the process, so callers need no error path.
 */
#include "base/uuid.h"

#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace voxlet {

void secure_random_bytes(unsigned char* out, std::size_t size) {
    if (RAND_bytes(out, static_cast<int>(size)) != 1) {
        std::fputs("Voxlet: the secure random source failed\n", stderr);
        std::abort();
    }
}

std::string make_uuid_v4() {
    std::array<unsigned char, 16> bytes{};
    secure_random_bytes(bytes.data(), bytes.size());
    // The high half of byte 6 becomes the version, 4: 0xAB turns into 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    // The top two bits of byte 8 become the variant, binary 10: 0xFF turns into 0xBF, so this
    // group starts with 8, 9, a or b.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out.push_back('-');
        }
        out.push_back(hex[bytes[i] >> 4]);
        out.push_back(hex[bytes[i] & 0x0F]);
    }
    return out;
}

} // namespace voxlet
