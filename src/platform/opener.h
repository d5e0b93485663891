#pragma once

#include "base/result.h"

#include <string>

namespace voxlet::platform {

// Opens a web page in the default browser, or the system's microphone settings.
class Opener {
public:
    virtual ~Opener() = default;
    virtual Status open(const std::string& uri) = 0;
    virtual Status open_microphone_settings() = 0;
};

} // namespace voxlet::platform
