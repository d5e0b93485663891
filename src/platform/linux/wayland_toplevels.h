#pragma once

#include "platform/keyboard.h"
#include "platform/linux/wayland_connection.h"

#include <map>
#include <memory>
#include <optional>

struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace voxlet::platform {

// Every client's top-level windows as the compositor lists them (wlr-foreign-toplevel-management),
// kept current on the connection's thread, to tell which one is activated: the one the user types
// into.
class WaylandToplevels {
public:
    // None where the compositor does not list its windows.
    static std::unique_ptr<WaylandToplevels> create(WaylandConnection& connection);
    ~WaylandToplevels();
    WaylandToplevels(const WaylandToplevels&) = delete;
    WaylandToplevels& operator=(const WaylandToplevels&) = delete;

    // The activated window as of the last state the compositor completed; with the dispatch lock.
    std::optional<WindowHandle> activated() const;

private:
    struct Toplevel {
        WindowHandle id = 0;
        bool activated_pending = false;
        bool activated = false;
    };
    explicit WaylandToplevels(WaylandConnection& connection) : m_connection(connection) {}

    static void on_toplevel(void* data, zwlr_foreign_toplevel_manager_v1* manager,
                            zwlr_foreign_toplevel_handle_v1* handle);
    static void on_state(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states);
    static void on_done(void* data, zwlr_foreign_toplevel_handle_v1* handle);
    static void on_closed(void* data, zwlr_foreign_toplevel_handle_v1* handle);

    WaylandConnection& m_connection;
    zwlr_foreign_toplevel_manager_v1* m_manager = nullptr;
    std::map<zwlr_foreign_toplevel_handle_v1*, Toplevel> m_toplevels; // under the dispatch lock
    WindowHandle m_next_id = 1;
};

} // namespace voxlet::platform
