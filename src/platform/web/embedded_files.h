#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace voxlet::platform {

// A file compiled into the program, Brotli-compressed, under its path ("/index.html").
struct EmbeddedFile {
    std::string_view path;
    std::span<const unsigned char> compressed;
    std::size_t size; // decompressed
};

// The front-end build (ui/dist) and the application icons, generated at build time.
std::span<const EmbeddedFile> embedded_web_files();
std::span<const EmbeddedFile> embedded_icons();

} // namespace voxlet::platform
