#pragma once

#include "base/result.h"

#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <string>

namespace voxlet::net {

// A TLS client context that verifies servers against the built-in Mozilla roots and, when
// `extra_ca_file` names one, the certificate authorities in that PEM file (development use: the
// local service has its own authority). The system's certificate store is never read.
Result<std::shared_ptr<boost::asio::ssl::context>>
make_client_tls_context(const std::string& extra_ca_file);

} // namespace voxlet::net
