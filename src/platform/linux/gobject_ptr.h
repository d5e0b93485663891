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

} // namespace voxlet::platform
