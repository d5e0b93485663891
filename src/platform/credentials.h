#pragma once

#include "base/result.h"

#include <optional>
#include <string>

namespace voxlet::platform {

// The system's secret store, holding one secret for the account.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // The stored secret, none when nothing is stored, or why the store could not be read.
    virtual Result<std::optional<std::string>> read() = 0;
    virtual Status write(const std::string& secret) = 0;
    // Deleting a secret that is not there succeeds.
    virtual Status remove() = 0;
};

} // namespace voxlet::platform
