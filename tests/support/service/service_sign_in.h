#pragma once

#include "domain/auth_session.h"
#include "local_service.h"

#include <string>

namespace voxlet::testing {

// Signs a test client in at the local service the way the browser sign-in ends (register,
// authorize with auto-approval, exchange the code) and answers the session to put in AppState.
auth::AuthSession sign_in_at(const std::string& base_url, const std::string& ca_file);

// One HTTPS request to the service at `base_url`, verified against `ca_file`.
HttpReply https_request(const std::string& base_url, const std::string& ca_file,
                        boost::beast::http::verb method, const std::string& target,
                        const std::string& body = "");

} // namespace voxlet::testing
