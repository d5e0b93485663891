#include "platform/web/page_origin.h"

#include <boost/url/parse.hpp>

#include <algorithm>
#include <cctype>

namespace voxlet::platform {

namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool is_default_port(std::string_view scheme, std::string_view port) {
    return (scheme == "https" && port == "443") || (scheme == "http" && port == "80");
}

} // namespace

std::optional<std::string> origin_of(std::string_view address) {
    const auto parsed = boost::urls::parse_uri(address);
    if (!parsed || !parsed->has_authority() || parsed->encoded_host().empty()) {
        return std::nullopt;
    }
    const std::string scheme = lower(parsed->scheme());
    // A host written with escapes is another host than the one it spells out: compared as written.
    std::string origin = scheme + "://" + lower(parsed->encoded_host());
    if (parsed->has_port() && !parsed->port().empty() && !is_default_port(scheme, parsed->port())) {
        origin += ":" + std::string(parsed->port());
    }
    return origin;
}

bool is_own_page(std::string_view address, std::string_view origin) {
    const auto found = origin_of(address);
    return found && *found == origin;
}

std::optional<std::string> embedded_path_of(std::string_view address, std::string_view origin) {
    if (!is_own_page(address, origin)) {
        return std::nullopt;
    }
    const auto parsed = boost::urls::parse_uri(address);
    if (!parsed || parsed->has_userinfo()) {
        return std::nullopt;
    }
    std::string path(parsed->encoded_path());
    return path.empty() ? std::string("/") : path;
}

} // namespace voxlet::platform
