#pragma once

#include "auth/auth_session.h"
#include "https_request.h"

#include <string>

namespace voxlet::testing {

// Signs a test client in at the local service the way the browser sign-in ends (register,
// authorize with auto-approval, exchange the code) and answers the session to put in the account
// state.
auth::AuthSession sign_in_at(const std::string& base_url, const std::string& ca_file);

} // namespace voxlet::testing
