#pragma once

#include <boost/assert/source_location.hpp>
#include <boost/system/result.hpp>

#include <optional>
#include <stdexcept>
#include <string>

namespace voxlet::platform {

// Why the secret store could not do what was asked. The core turns each into the sentence that
// fits the operation (restoring, saving or removing the sign-in).
enum class CredentialFailure {
    Unavailable, // the store itself cannot be reached or opened
    Failed,      // the store was reached but refused or failed the operation (locked, say)
};

template <typename T> using CredentialResult = boost::system::result<T, CredentialFailure>;

// Lets CredentialResult::value() throw when a bug reads the value of a failure.
[[noreturn]] inline void throw_exception_from_error(CredentialFailure,
                                                    const boost::source_location&) {
    throw std::logic_error("read the value of a failed credential store result");
}

// The system's secret store, holding one secret for the account per service origin: a sign-in
// issued by one service is never handed to another. Calls may block for a moment (they talk to
// another process), so the core makes them on its blocking pool.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // The secret stored for `origin`, or none when nothing is stored for it.
    virtual CredentialResult<std::optional<std::string>> read(const std::string& origin) = 0;
    // Creates or replaces the secret for `origin`.
    virtual CredentialResult<void> write(const std::string& origin, const std::string& secret) = 0;
    // Deletes the secret of `origin`; deleting a secret that is not there succeeds.
    virtual CredentialResult<void> remove(const std::string& origin) = 0;
};

} // namespace voxlet::platform
