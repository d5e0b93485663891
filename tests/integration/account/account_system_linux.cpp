#include "account_system.h"
#include "local_service.h"
#include "platform/linux/connection_owners_procfs.h"
#include "platform/linux/credentials_libsecret.h"

namespace voxlet::testing {

std::unique_ptr<platform::CredentialStore> system_credential_store() {
    return std::make_unique<platform::SecretServiceCredentialStore>();
}

std::string_view system_os() {
    return "linux";
}

// Read with secret-tool, as any program of the session could.
std::string stored_sign_in() {
    return stored_secret();
}

// The kernel's socket tables, as the program asks them.
std::unique_ptr<platform::ConnectionOwners> listener_connection_owners() {
    return std::make_unique<platform::ProcNetConnectionOwners>();
}

} // namespace voxlet::testing
