#pragma once

#include "platform/opener.h"

namespace voxlet::platform {

// Opens addresses with the desktop's default handler (GIO), and the desktop's sound settings.
class GioOpener final : public Opener {
public:
    Status open(const std::string& uri) override;
    Status open_microphone_settings() override;
};

} // namespace voxlet::platform
