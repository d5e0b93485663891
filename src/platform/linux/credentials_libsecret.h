#pragma once

#include "platform/credentials.h"

namespace voxlet::platform {

// The account's secrets in the Secret Service (gnome-keyring and its kin): one item per service
// origin with the attributes service "com.voxlet.desktop", account "account" and origin (the API
// base URL that issued the sign-in), in the default collection.
// Nothing here prompts: a locked store is reported as a failure, never unlocked, so a call can
// not hang on a dialog (at login, say, or without a display).
class SecretServiceCredentialStore final : public CredentialStore {
public:
    CredentialResult<std::optional<std::string>> read(const std::string& origin) override;
    CredentialResult<void> write(const std::string& origin, const std::string& secret) override;
    CredentialResult<void> remove(const std::string& origin) override;
};

} // namespace voxlet::platform
