#pragma once

#include <string>

namespace voxlet {

// A random version 4 UUID in lower-case hexadecimal with hyphens (36 characters), from a
// cryptographically secure source.
std::string make_uuid_v4();

// Fills `size` bytes from the operating system's cryptographically secure source; aborts if the
// source is unavailable, since nothing safe can be done without it.
void secure_random_bytes(unsigned char* out, std::size_t size);

} // namespace voxlet
