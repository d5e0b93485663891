#pragma once

#include <memory>
#include <type_traits>
#include <windows.h>

namespace voxlet::platform {

// One owning type per kind of Win32 handle, so nothing is released by hand.
template <auto Release> struct Win32Releaser {
    template <typename T> void operator()(T handle) const noexcept { Release(handle); }
};

template <typename T, auto Release>
using Win32Handle = std::unique_ptr<std::remove_pointer_t<T>, Win32Releaser<Release>>;

using KernelHandle = Win32Handle<HANDLE, &CloseHandle>;
using RegistryKey = Win32Handle<HKEY, &RegCloseKey>;
using WindowOwner = Win32Handle<HWND, &DestroyWindow>;
using MenuOwner = Win32Handle<HMENU, &DestroyMenu>;
using GlobalMemory = Win32Handle<HGLOBAL, &GlobalFree>;
using CoTaskText = Win32Handle<wchar_t*, &CoTaskMemFree>;

// A COM interface pointer that releases its reference when it goes.
struct ComReleaser {
    void operator()(IUnknown* object) const noexcept { object->Release(); }
};
template <typename T> using ComPtr = std::unique_ptr<T, ComReleaser>;

} // namespace voxlet::platform
