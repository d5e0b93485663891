#pragma once

#include "platform/credentials.h"

namespace voxlet::platform {

// The account's secret in the Secret Service (gnome-keyring and its kin): one item with the
// attributes service "com.voxlet.desktop" and account "account", in the default collection.
// Nothing here prompts: a locked store is reported as a failure, never unlocked, so a call can
// not hang on a dialog (at login, say, or without a display).
class SecretServiceCredentialStore final : public CredentialStore {
public:
    CredentialResult<std::optional<std::string>> read() override;
    CredentialResult<void> write(const std::string& secret) override;
    CredentialResult<void> remove() override;
};

} // namespace voxlet::platform
