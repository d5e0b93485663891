#pragma once

#include "platform/paths.h"

namespace voxlet::platform {

// The settings folder in the user's roaming application-data folder (the known folder
// RoamingAppData), named after the application identifier.
class KnownFolderPaths final : public Paths {
public:
    Result<std::filesystem::path> settings_folder() override;
};

} // namespace voxlet::platform
