#pragma once

#include "base/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace voxlet::net {

// Where a connection goes: a host name or IP address and a port.
struct Origin {
    std::string host; // without brackets, also for IPv6
    std::uint16_t port = 443;

    [[nodiscard]] bool host_is_address() const;
    // The value of the Host header: the host, with the port unless it is 443.
    [[nodiscard]] std::string host_header() const;
    bool operator==(const Origin&) const = default;
};

// An https URL split into where to connect and what to ask for.
struct HttpsTarget {
    Origin origin;
    std::string target; // path and query, "/" when the URL has no path
};

// Splits an absolute https URL; anything else (another scheme, user information, no host) fails.
Result<HttpsTarget> parse_https_url(std::string_view url);

} // namespace voxlet::net
