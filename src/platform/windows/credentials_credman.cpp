#include "platform/windows/credentials_credman.h"

#include "platform/windows/wide_text.h"
// Before the API headers below, which expect <windows.h> already read.
#include "platform/windows/win32_handles.h"

#include <cstring>
#include <memory>
#include <wincred.h>

namespace voxlet::platform {

namespace {

struct CredentialReleaser {
    void operator()(CREDENTIALW* credential) const noexcept { CredFree(credential); }
};
using CredentialPtr = std::unique_ptr<CREDENTIALW, CredentialReleaser>;

// Overwrites a copy of the secret before its memory goes back to the heap.
struct WipedText {
    std::wstring text;
    WipedText() = default;
    explicit WipedText(std::wstring value) : text(std::move(value)) {}
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;
    ~WipedText() { SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t)); }
};

CredentialFailure failure_of(DWORD error) {
    // Without a logon session there is no Credential Manager to talk to at all.
    return error == ERROR_NO_SUCH_LOGON_SESSION ? CredentialFailure::Unavailable
                                                : CredentialFailure::Failed;
}

// The stored credential when `origin` issued it; none when nothing is stored or another origin's
// credential is (the service the program talks to changed).
CredentialResult<CredentialPtr> read_stored(const std::string& origin) {
    const auto wide_origin = to_wide(origin);
    if (!wide_origin) {
        return CredentialFailure::Failed;
    }
    CREDENTIALW* raw = nullptr;
    if (CredReadW(CredentialManagerStore::target_name, CRED_TYPE_GENERIC, 0, &raw) == FALSE) {
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_FOUND) {
            return CredentialPtr();
        }
        return failure_of(error);
    }
    CredentialPtr stored(raw);
    if (stored->Comment == nullptr || *wide_origin != stored->Comment) {
        return CredentialPtr();
    }
    return stored;
}

} // namespace

CredentialResult<std::optional<std::string>>
CredentialManagerStore::read(const std::string& origin) {
    auto stored = read_stored(origin);
    if (!stored) {
        return stored.error();
    }
    if (!*stored) {
        return std::optional<std::string>();
    }
    const CREDENTIALW& credential = **stored;
    if (credential.CredentialBlobSize % sizeof(wchar_t) != 0) {
        return CredentialFailure::Failed;
    }
    WipedText secret;
    secret.text.resize(credential.CredentialBlobSize / sizeof(wchar_t));
    if (credential.CredentialBlobSize != 0) {
        std::memcpy(secret.text.data(), credential.CredentialBlob, credential.CredentialBlobSize);
    }
    SecureZeroMemory(credential.CredentialBlob, credential.CredentialBlobSize);
    auto text = to_utf8(secret.text);
    if (!text) {
        return CredentialFailure::Failed;
    }
    return std::optional<std::string>(std::move(*text));
}

CredentialResult<void> CredentialManagerStore::write(const std::string& origin,
                                                     const std::string& secret) {
    const auto wide_origin = to_wide(origin);
    auto wide_secret = to_wide(secret);
    if (!wide_origin || !wide_secret) {
        return CredentialFailure::Failed;
    }
    const WipedText blob(std::move(*wide_secret));
    const std::size_t bytes = blob.text.size() * sizeof(wchar_t);
    if (bytes > max_secret_bytes) {
        return CredentialFailure::Failed;
    }
    std::wstring comment = *wide_origin;
    std::wstring target = target_name;
    std::wstring user = user_name;
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.Comment = comment.data();
    credential.UserName = user.data();
    credential.Persist = CRED_PERSIST_ENTERPRISE;
    credential.CredentialBlobSize = static_cast<DWORD>(bytes);
    // The API takes a non-const pointer but only reads the secret.
    credential.CredentialBlob =
        reinterpret_cast<LPBYTE>(const_cast<wchar_t*>(blob.text.data())); // NOLINT
    if (CredWriteW(&credential, 0) == FALSE) {
        return failure_of(GetLastError());
    }
    return {};
}

CredentialResult<void> CredentialManagerStore::remove(const std::string& origin) {
    auto stored = read_stored(origin);
    if (!stored) {
        return stored.error();
    }
    if (!*stored) {
        return {}; // nothing of this origin is stored
    }
    SecureZeroMemory((*stored)->CredentialBlob, (*stored)->CredentialBlobSize);
    if (CredDeleteW(target_name, CRED_TYPE_GENERIC, 0) == FALSE) {
        const DWORD error = GetLastError();
        if (error != ERROR_NOT_FOUND) {
            return failure_of(error);
        }
    }
    return {};
}

} // namespace voxlet::platform
