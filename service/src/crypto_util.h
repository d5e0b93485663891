#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace voxlet::service {

// Random bytes from the system's secure generator, encoded as base64url without padding.
std::string random_token(std::size_t byte_count);

// Random bytes from the system's secure generator, as lowercase hexadecimal digits.
std::string random_hex(std::size_t byte_count);

std::string base64url(std::string_view bytes);
std::string sha256_bytes(std::string_view text);
std::string sha256_hex(std::string_view text);

// Compares two secrets without leaking through timing where they first differ.
bool secrets_equal(std::string_view left, std::string_view right);

} // namespace voxlet::service
