#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace voxlet::platform {

// The origin the Windows shell serves its embedded pages under. The ".invalid" name never
// resolves, so a request the shell does not answer itself fails instead of reaching a network.
inline constexpr std::string_view windows_page_origin = "https://voxlet.invalid";

// "scheme://host[:port]" of an absolute address in lower case, without a default port; nothing
// for an address without a host or one that does not parse.
std::optional<std::string> origin_of(std::string_view address);

// True when `address` belongs to the shell's own `origin`: only such pages are shown in the
// windows and only they may run commands.
bool is_own_page(std::string_view address, std::string_view origin);

// The path of the embedded file an address of the shell's own origin asks for ("/index.html"
// for "https://voxlet.invalid/index.html?overlay=1"); nothing for any other address.
std::optional<std::string> embedded_path_of(std::string_view address, std::string_view origin);

} // namespace voxlet::platform
