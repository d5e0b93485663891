#pragma once

#include <boost/beast/http/verb.hpp>

#include <string>

namespace voxlet::testing {

struct HttpReply {
    unsigned status = 0;
    std::string location;
    std::string body;
};

// One HTTPS request of a test's own over a new connection to the host and port of `base_url`,
// the server verified against `ca_file`. A body is sent as JSON; `bearer` adds an Authorization
// header.
HttpReply https_request(const std::string& base_url, const std::string& ca_file,
                        boost::beast::http::verb method, const std::string& target,
                        const std::string& body = "", const std::string& bearer = "");

} // namespace voxlet::testing
