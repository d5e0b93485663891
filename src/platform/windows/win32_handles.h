#pragma once

#include "base/c_handle.h"

#include <memory>
#include <objbase.h>
#include <windows.h>

namespace voxlet::platform {

// One owner per kind of Win32 handle, so nothing is released by hand.
using KernelHandle = base::CHandle<void, &CloseHandle>;
using RegistryKey = base::CHandle<HKEY__, &RegCloseKey>;
using WindowOwner = base::CHandle<HWND__, &DestroyWindow>;
using MenuOwner = base::CHandle<HMENU__, &DestroyMenu>;
using IconOwner = base::CHandle<HICON__, &DestroyIcon>;
using GlobalMemory = base::CHandle<void, &GlobalFree>;
using CoTaskText = base::CHandle<wchar_t, &CoTaskMemFree>;

// A COM interface pointer that gives back its reference when it goes.
struct ComReleaser {
    void operator()(IUnknown* object) const noexcept {
        if (object != nullptr) {
            object->Release();
        }
    }
};
template <typename T> using ComPtr = std::unique_ptr<T, ComReleaser>;

} // namespace voxlet::platform
