#pragma once

#include <glib-object.h>

#include <memory>

namespace voxlet::platform {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};

// Owns one reference to a GObject.
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

// Owns memory that GLib handed over with g_free as its release.
template <typename T> using GCharPtr = std::unique_ptr<T, GFree>;

// Releases a handle with the function its library names for it (GError, GBytes, GUri, ...).
template <auto Release> struct ReleaseWith {
    template <typename T> void operator()(T* handle) const {
        if (handle != nullptr) {
            Release(handle);
        }
    }
};

// Owns a handle of a C type that is not a GObject but has its own release function.
template <typename T, auto Release> using GHandle = std::unique_ptr<T, ReleaseWith<Release>>;

using GErrorPtr = GHandle<GError, &g_error_free>;
using GBytesPtr = GHandle<GBytes, &g_bytes_unref>;
using GUriPtr = GHandle<GUri, &g_uri_unref>;
using GVariantPtr = GHandle<GVariant, &g_variant_unref>;
using GHashTablePtr = GHandle<GHashTable, &g_hash_table_unref>;

// Takes over a GObject whose reference is floating (a new widget): sinks it so the pointer owns a
// full reference, whatever container the object is later put into.
template <typename T> GObjectPtr<T> adopt_floating(T* object) {
    if (object != nullptr) {
        g_object_ref_sink(object);
    }
    return GObjectPtr<T>(object);
}

} // namespace voxlet::platform
