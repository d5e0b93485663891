#pragma once

#include "oauth_store.h"
#include "sentence.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace voxlet::service {

// "sign-ins.json" in the data folder: the sign-ins that survive a restart of the service. It
// holds token digests, never tokens, and only its owner may read it.
class SignInFile {
public:
    explicit SignInFile(const std::filesystem::path& data_dir);

    const std::filesystem::path& path() const { return m_path; }
    // The saved state, or null when nothing was saved yet.
    Result<nlohmann::json> load() const;
    // Renames an unreadable file to "sign-ins.json.unreadable", keeping it for a person to look
    // at; answers the new name.
    Result<std::filesystem::path> set_aside() const;
    Result<void> save(const nlohmann::json& state) const;

private:
    std::filesystem::path m_path;
};

// Restores the sign-ins saved in the data folder into `store` and saves them again after every
// change from now on. An unreadable file is set aside (told on stderr) and the service starts
// without sign-ins; fails only when it cannot be set aside.
Result<void> keep_sign_ins(const std::filesystem::path& data_dir, OAuthStore& store);

} // namespace voxlet::service
