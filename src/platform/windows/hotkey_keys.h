#pragma once

#include "domain/accelerator.h"
#include "platform/windows/win32_handles.h"

#include <optional>

namespace voxlet::platform {

// A combination as RegisterHotKey takes it: the MOD_ flags and the virtual key.
struct HotKey {
    UINT modifiers = 0;
    UINT virtual_key = 0;
    bool operator==(const HotKey&) const = default;
};

// The hot key of `accelerator`; punctuation keys are looked up in `layout`. None for a key that
// Windows has no virtual key for (F25 and above) or that the layout does not have.
std::optional<HotKey> hot_key_of(const shortcuts::Accelerator& accelerator, HKL layout);

} // namespace voxlet::platform
