#pragma once

#include "platform/connection_owners.h"
#include "platform/credentials.h"

#include <memory>
#include <string>
#include <string_view>

namespace voxlet::testing {

// What the account suite takes from the system it runs on (account_system_<system>.cpp): the
// system's credential store, the operating system as the system's composition names it, the stored
// sign-in as another reader than the program finds it (empty when none), and what tells the
// sign-in listener who is calling.
std::unique_ptr<platform::CredentialStore> system_credential_store();
std::string_view system_os();
std::string stored_sign_in();
std::unique_ptr<platform::ConnectionOwners> listener_connection_owners();

} // namespace voxlet::testing
