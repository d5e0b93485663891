#pragma once

#include "platform/credentials.h"

namespace voxlet::platform {

// The account's secret in the Windows Credential Manager: one generic credential with the target
// "account.com.voxlet.desktop", the user name "account" and enterprise persistence, holding the
// secret as UTF-16 without a terminating zero. There is one such credential per Windows user, so
// the origin that issued it is kept in its comment: a credential written for another origin reads
// as none and is left alone by remove(), and a write for a new origin replaces it.
class CredentialManagerStore final : public CredentialStore {
public:
    static constexpr const wchar_t* target_name = L"account.com.voxlet.desktop";
    static constexpr const wchar_t* user_name = L"account";
    // The Credential Manager's own limit on a generic credential's secret.
    static constexpr std::size_t max_secret_bytes = 2560;

    CredentialResult<std::optional<std::string>> read(const std::string& origin) override;
    CredentialResult<void> write(const std::string& origin, const std::string& secret) override;
    CredentialResult<void> remove(const std::string& origin) override;
};

} // namespace voxlet::platform
