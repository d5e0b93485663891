#pragma once

#include "base/result.h"

#include <filesystem>

namespace voxlet::platform {

// The per-user folder that holds the settings and the pending-result file.
class Paths {
public:
    virtual ~Paths() = default;
    virtual Result<std::filesystem::path> settings_folder() = 0;
};

} // namespace voxlet::platform
