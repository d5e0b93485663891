/*
 * Splits https URLs into an origin and a request target, and turns an origin back into a Host
 * header value. The host is kept without brackets throughout, so that it can be resolved and
 * verified as it stands; only the header puts them back.
 */
#include "net/https_origin.h"

#include <boost/asio/ip/address.hpp>
#include <boost/url/parse.hpp>

#include <charconv>

namespace voxlet::net {

bool Origin::host_is_address() const {
    boost::system::error_code error;
    (void)boost::asio::ip::make_address(host, error);
    return !error;
}

std::string Origin::host_header() const {
    // The port is stored apart, so a colon can only come from an IPv6 address: `::1` with port
    // 8443 becomes `[::1]:8443`.
    const bool ipv6 = host.find(':') != std::string::npos;
    std::string header = ipv6 ? "[" + host + "]" : host;
    if (port != 443) {
        header += ':' + std::to_string(port);
    }
    return header;
}

Result<HttpsTarget> parse_https_url(std::string_view url) {
    auto parsed = boost::urls::parse_absolute_uri(url);
    if (!parsed || parsed->scheme_id() != boost::urls::scheme::https || !parsed->has_authority() ||
        parsed->has_userinfo() || parsed->encoded_host().empty()) {
        return fail("The address " + std::string(url) + " is not a valid https address.");
    }
    HttpsTarget out;
    if (parsed->host_type() == boost::urls::host_type::ipv6) {
        out.origin.host = parsed->host_ipv6_address().to_string();
    } else {
        out.origin.host = std::string(parsed->encoded_host());
    }
    if (parsed->has_port()) {
        const auto text = parsed->port();
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // An empty port fails in `from_chars`, while 0 and 70000 parse but are refused here,
        // before the cast to 16 bits could cut them.
        if (error != std::errc{} || end != text.data() + text.size() || value == 0 ||
            value > 65535) {
            return fail("The address " + std::string(url) + " is not a valid https address.");
        }
        out.origin.port = static_cast<std::uint16_t>(value);
    }
    // Path and query stay percent-encoded, ready for the request line; a fragment is not copied.
    out.target = std::string(parsed->encoded_path());
    if (out.target.empty()) {
        out.target = "/";
    }
    if (parsed->has_query()) {
        out.target += '?';
        out.target += std::string(parsed->encoded_query());
    }
    return out;
}

} // namespace voxlet::net
