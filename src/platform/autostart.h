#pragma once

#include "base/result.h"

namespace voxlet::platform {

// Start at login. The registered command line carries the single argument "--autostart".
class Autostart {
public:
    virtual ~Autostart() = default;
    virtual Result<bool> is_registered() = 0;
    virtual Status register_at_login() = 0;
    virtual Status unregister_at_login() = 0;
};

} // namespace voxlet::platform
