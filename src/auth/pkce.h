#pragma once

#include <span>
#include <string>
#include <string_view>

namespace voxlet::auth {

// Base64url without padding.
std::string base64url(std::span<const unsigned char> bytes);

// 43 characters: 32 bytes from the secure random source in base64url (the sign-in's state, and
// each half of the code verifier).
std::string random_url_token();

// 86 characters: two random tokens joined.
std::string make_code_verifier();

// Base64url of the SHA-256 digest of the verifier's characters (43 characters).
std::string code_challenge(std::string_view verifier);

} // namespace voxlet::auth
