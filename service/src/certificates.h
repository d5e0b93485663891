#pragma once

#include "sentence.h"

#include <filesystem>

namespace voxlet::service {

struct TlsFiles {
    std::filesystem::path ca_certificate;
    std::filesystem::path server_certificate;
    std::filesystem::path server_key;
};

// Makes sure the data folder holds a local certificate authority and a server certificate for
// 127.0.0.1 and localhost signed by it. Valid files from an earlier start are reused, so a client
// that trusts the authority keeps trusting the service.
Result<TlsFiles> ensure_certificates(const std::filesystem::path& data_dir);

} // namespace voxlet::service
