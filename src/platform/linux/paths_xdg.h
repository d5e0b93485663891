#pragma once

#include "platform/paths.h"

namespace voxlet::platform {

// The settings folder under the XDG configuration folder, named after the application identifier.
class XdgPaths final : public Paths {
public:
    Result<std::filesystem::path> settings_folder() override;
};

} // namespace voxlet::platform
