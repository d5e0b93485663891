#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace voxlet::fuzz {

// The raw input as text.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Splits the input at the first NUL byte: two independent pieces from one input.
inline std::pair<std::string_view, std::string_view> split_at_nul(std::string_view text) {
    const auto at = text.find('\0');
    if (at == std::string_view::npos) {
        return {text, {}};
    }
    return {text.substr(0, at), text.substr(at + 1)};
}

// A property that must hold for every input; a failure ends the run as a crash with its reason.
inline void require(bool holds, const char* what) {
    if (!holds) {
        std::cerr << "fuzz property broken: " << what << "\n";
        std::abort();
    }
}

} // namespace voxlet::fuzz
