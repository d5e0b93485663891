#pragma once

#include <memory>

namespace voxlet::base {

// Calls a C library's release function for a handle it handed out. Stateless, so an owner costs
// one pointer; the release is named in the type, so no owner can be made with the wrong one.
template <auto Release> struct ReleaseWith {
    template <typename T> void operator()(T* handle) const noexcept {
        if (handle != nullptr) {
            Release(handle);
        }
    }
};

// The one owner of a C handle: `CHandle<pa_stream, &pa_stream_unref>`. A release that needs more
// than the handle (flags, a second call) is a small named function of its library's wrapper.
template <typename T, auto Release> using CHandle = std::unique_ptr<T, ReleaseWith<Release>>;

} // namespace voxlet::base
