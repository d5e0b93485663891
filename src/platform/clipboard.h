#pragma once

#include "base/result.h"

#include <string>

namespace voxlet::platform {

// The system clipboard; the text stays available to other programs.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual Status set_text(const std::string& text) = 0;
};

} // namespace voxlet::platform
