#pragma once

#include "base/result.h"
#include "platform/linux/wayland_handles.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace voxlet::platform {

// A global the compositor advertises.
struct WaylandGlobal {
    std::uint32_t name = 0;
    std::uint32_t version = 0;
};

// A connection of the program's own to the Wayland compositor, apart from the one of the
// user-interface toolkit, with a thread that reads and dispatches its events: a client that stops
// reading is cut off by the compositor once its messages pile up, and the clipboard must answer
// other programs at any time. Every event handler runs on that thread with the dispatch lock held;
// state the handlers touch is guarded by that lock, and proxies are made and destroyed under it.
class WaylandConnection {
public:
    // Connects to the compositor of WAYLAND_DISPLAY and learns its globals and the first seat.
    static Result<std::unique_ptr<WaylandConnection>> create();
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // While held, no event handler runs.
    [[nodiscard]] std::unique_lock<std::mutex> hold_dispatch() {
        return std::unique_lock(m_dispatch);
    }
    // The global named `interface`; with the dispatch lock held.
    std::optional<WaylandGlobal> global(const std::string& interface) const;
    // Binds `global` at the lower of its version and `version`; with the dispatch lock held, so
    // a listener can be added before the first event is dispatched.
    void* bind(const WaylandGlobal& global, const wl_interface* interface, std::uint32_t version);
    // Sends what is queued; false once the connection is gone.
    bool flush();
    // Waits until the compositor has handled every request sent before and the events it sent
    // before its answer have been dispatched; false when the connection is gone or after `limit`.
    // Without the dispatch lock.
    bool sync(std::chrono::milliseconds limit);
    [[nodiscard]] bool alive() const { return !m_broken; }

    wl_display* display() const { return m_display.get(); }
    wl_seat* seat() const { return m_seat.get(); }

private:
    WaylandConnection() = default;
    void read_events();
    void mark_broken();

    static void on_global(void* data, wl_registry* registry, std::uint32_t name,
                          const char* interface, std::uint32_t version);
    static void on_global_remove(void* data, wl_registry* registry, std::uint32_t name);

    wayland::DisplayHandle m_display;
    wayland::RegistryHandle m_registry;
    wayland::SeatHandle m_seat;
    std::map<std::string, WaylandGlobal> m_globals; // under m_dispatch
    std::mutex m_dispatch;
    std::mutex m_sync_mutex;
    std::condition_variable m_synced;
    std::atomic<bool> m_broken{false};
    int m_stop_fd = -1;
    std::thread m_reader;
};

} // namespace voxlet::platform
