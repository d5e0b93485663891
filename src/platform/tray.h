#pragma once

#include "base/result.h"

#include <functional>
#include <string>
#include <vector>

namespace voxlet::platform {

struct TrayItem {
    std::string id;
    std::string text;
};

// The notification-area icon with its menu. A click on an item reports the item's id on the
// user-interface thread.
class Tray {
public:
    virtual ~Tray() = default;
    virtual Status build(const std::string& tooltip, const std::vector<TrayItem>& items,
                         std::function<void(const std::string& id)> on_item) = 0;
};

} // namespace voxlet::platform
