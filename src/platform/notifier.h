#pragma once

#include "base/result.h"

#include <functional>
#include <string>

namespace voxlet::platform {

// A desktop notification with one action.
struct Notice {
    std::string title;
    std::string body;
    std::string action_label;
};

// The desktop's notifications. At most one of this program's notices is on screen: a newer one
// takes the place of the older. Runs on the user-interface thread.
class Notifier {
public:
    virtual ~Notifier() = default;
    // Shows `notice` in place of the one shown before; `on_action` runs on the user-interface
    // thread when the person chooses its action (or clicks the notice).
    virtual Status show(const Notice& notice, std::function<void()> on_action) = 0;
};

} // namespace voxlet::platform
