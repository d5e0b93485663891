/*
 * Makes random text and SHA-256 digests with OpenSSL, and compares secrets through their digests.
 * Both random functions encode the output of random_bytes, and a failing generator or digest
 * throws, so a caller never receives a weak or empty value in its place.
 */
#include "crypto_util.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace voxlet::service {

namespace {

std::string random_bytes(std::size_t byte_count) {
    std::string bytes(byte_count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(byte_count)) !=
        1) {
        throw std::runtime_error("The secure random generator failed.");
    }
    return bytes;
}

} // namespace

std::string random_token(std::size_t byte_count) {
    return base64url(random_bytes(byte_count));
}

std::string random_hex(std::size_t byte_count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    // The loop variable must be unsigned: a byte of 0x80 or more held in a signed char would shift
    // to a negative index. The high half comes first, so 0x2f becomes "2f", and the text is twice
    // as long as the byte count.
    for (unsigned char byte : random_bytes(byte_count)) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0f];
    }
    return hex;
}

std::string base64url(std::string_view bytes) {
    // Base64 writes four characters for each started group of three bytes, and EVP_EncodeBlock
    // adds a terminating zero. For 16 bytes that is 4 * 6 + 1 = 25; the returned length of 24
    // leaves out the zero, and dropping two '=' leaves 22 characters.
    std::vector<unsigned char> encoded(4 * ((bytes.size() + 2) / 3) + 1);
    int length =
        EVP_EncodeBlock(encoded.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
    std::string text(reinterpret_cast<const char*>(encoded.data()),
                     static_cast<std::size_t>(length));
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    for (char& c : text) {
        if (c == '+') {
            c = '-';
        } else if (c == '/') {
            c = '_';
        }
    }
    return text;
}

std::string sha256_bytes(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed.");
    }
    return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

std::string sha256_hex(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : sha256_bytes(text)) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0f];
    }
    return hex;
}

bool secrets_equal(std::string_view left, std::string_view right) {
    // Hashing first gives equal-length inputs, so even the length of the secret stays hidden.
    std::string left_digest = sha256_bytes(left);
    std::string right_digest = sha256_bytes(right);
    // CRYPTO_memcmp takes the same time wherever the bytes differ, unlike ==. It needs equal
    // lengths, which two SHA-256 digests have.
    return CRYPTO_memcmp(left_digest.data(), right_digest.data(), left_digest.size()) == 0;
}

} // namespace voxlet::service
