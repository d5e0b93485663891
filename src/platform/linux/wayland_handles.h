#pragma once

#include <memory>
#include <wayland-client.h>

namespace voxlet::platform::wayland {

// Owning handles for the Wayland objects the connection itself keeps, so every path releases
// what it made. (The generated destroy requests are static inline functions, so each handle names
// its own in a deleter rather than taking it as a template argument.)

struct DisplayDisconnect {
    void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
using DisplayHandle = std::unique_ptr<wl_display, DisplayDisconnect>;

struct RegistryDestroy {
    void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
};
using RegistryHandle = std::unique_ptr<wl_registry, RegistryDestroy>;

struct SeatDestroy {
    void operator()(wl_seat* seat) const { wl_seat_destroy(seat); }
};
using SeatHandle = std::unique_ptr<wl_seat, SeatDestroy>;

} // namespace voxlet::platform::wayland
