#pragma once

#include "base/c_handle.h"

#include <glib-object.h>

namespace voxlet::platform {

// Owns one reference to a GObject.
template <typename T> using GObjectPtr = base::CHandle<T, &g_object_unref>;

// Owns memory that GLib handed over with g_free as its release.
template <typename T> using GCharPtr = base::CHandle<T, &g_free>;

using GErrorPtr = base::CHandle<GError, &g_error_free>;
using GBytesPtr = base::CHandle<GBytes, &g_bytes_unref>;
using GUriPtr = base::CHandle<GUri, &g_uri_unref>;
using GVariantPtr = base::CHandle<GVariant, &g_variant_unref>;
using GHashTablePtr = base::CHandle<GHashTable, &g_hash_table_unref>;

// Takes over a GObject whose reference is floating (a new widget): sinks it so the pointer owns a
// full reference, whatever container the object is later put into.
template <typename T> GObjectPtr<T> adopt_floating(T* object) {
    if (object != nullptr) {
        g_object_ref_sink(object);
    }
    return GObjectPtr<T>(object);
}

} // namespace voxlet::platform
