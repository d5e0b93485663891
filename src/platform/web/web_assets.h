#pragma once

#include "platform/web/embedded_files.h"

#include <optional>
#include <string>
#include <string_view>

namespace voxlet::platform {

struct WebAsset {
    std::string content;
    std::string_view mime_type;
};

// The embedded file at `path` ("/" stands for "/index.html"), decompressed; nothing when there is
// no such file or it does not decompress.
std::optional<WebAsset> find_web_asset(std::span<const EmbeddedFile> files, std::string_view path);

// The decompressed content of one embedded file.
std::optional<std::string> decompress(const EmbeddedFile& file);

// The media type for a file name, by its extension.
std::string_view mime_type_for(std::string_view path);

} // namespace voxlet::platform
