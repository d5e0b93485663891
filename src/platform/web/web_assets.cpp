#include "platform/web/web_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace voxlet::platform {

std::optional<std::string> decompress(const EmbeddedFile& file) {
    std::string content(file.size, '\0');
    std::size_t decoded = content.size();
    const auto result =
        BrotliDecoderDecompress(file.compressed.size(), file.compressed.data(), &decoded,
                                reinterpret_cast<std::uint8_t*>(content.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.size) {
        return std::nullopt;
    }
    return content;
}

std::optional<WebAsset> find_web_asset(std::span<const EmbeddedFile> files, std::string_view path) {
    if (path.empty() || path == "/") {
        path = "/index.html";
    }
    const auto file = std::find_if(files.begin(), files.end(),
                                   [&](const EmbeddedFile& f) { return f.path == path; });
    if (file == files.end()) {
        return std::nullopt;
    }
    auto content = decompress(*file);
    if (!content) {
        return std::nullopt;
    }
    return WebAsset{std::move(*content), mime_type_for(path)};
}

std::string_view mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> types{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".wasm", "application/wasm"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    for (const auto& [extension, type] : types) {
        if (path.ends_with(extension)) {
            return type;
        }
    }
    return "application/octet-stream";
}

} // namespace voxlet::platform
