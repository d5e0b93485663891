#pragma once

#include "platform/opener.h"

namespace voxlet::platform {

// Opens addresses with the handler Windows has for their scheme (the default browser for web
// pages, the Settings app for "ms-settings:").
class ShellExecuteOpener final : public Opener {
public:
    static constexpr const char* microphone_settings = "ms-settings:privacy-microphone";

    Status open(const std::string& uri) override;
    Status open_microphone_settings() override;
};

} // namespace voxlet::platform
