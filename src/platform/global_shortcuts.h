#pragma once

#include "base/result.h"
#include "domain/accelerator.h"

#include <functional>

namespace voxlet::platform {

enum class ShortcutState { Pressed, Released };

// System-wide key combinations with pressed and released reported separately.
class GlobalShortcuts {
public:
    virtual ~GlobalShortcuts() = default;
    virtual Status unregister_all() = 0;
    // Registers `accelerator`; the outcome is known when this returns.
    virtual Status register_shortcut(const shortcuts::Accelerator& accelerator,
                                     std::function<void(ShortcutState)> handler) = 0;
};

} // namespace voxlet::platform
