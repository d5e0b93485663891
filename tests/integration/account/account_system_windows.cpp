#include "account_system.h"
#include "platform/windows/credentials_credman.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_facilities.h"

#include <wincred.h>

namespace voxlet::testing {

namespace {

// Wine keeps no owner for a socket, so the product's check (the TCP table's owning process, its
// user compared with this one's) finds none and refuses every browser. The suite serves every
// caller instead; the check itself is tested by the Windows facility suite.
class EveryCallerIsThisUsers final : public platform::ConnectionOwners {
public:
    bool peer_is_same_user(const platform::TcpConnection& /*connection*/) override { return true; }
};

} // namespace

std::unique_ptr<platform::CredentialStore> system_credential_store() {
    return std::make_unique<platform::CredentialManagerStore>();
}

std::string_view system_os() {
    return platform::WindowsFacilities::os;
}

// The Credential Manager's record read directly, as any program of this user could.
std::string stored_sign_in() {
    CREDENTIALW* raw = nullptr;
    if (CredReadW(platform::CredentialManagerStore::target_name, CRED_TYPE_GENERIC, 0, &raw) ==
        FALSE) {
        return {};
    }
    const std::wstring blob(reinterpret_cast<const wchar_t*>(raw->CredentialBlob),
                            raw->CredentialBlobSize / sizeof(wchar_t));
    CredFree(raw);
    return platform::to_utf8(blob).value_or("");
}

std::unique_ptr<platform::ConnectionOwners> listener_connection_owners() {
    return std::make_unique<EveryCallerIsThisUsers>();
}

} // namespace voxlet::testing
