/*
 * Runs a separate Wayland connection with its own reader thread. Setup collects the globals and
 * binds the seat on the creating thread, then hands event dispatch to the reader, which loops over
 * prepare, flush, poll, read and dispatch until the eventfd or an error stops it. Other threads
 * send requests and can wait in sync() for the compositor's answer, which the reader delivers
 * through a condition variable. Where both locks are needed, the dispatch lock is taken before the
 * sync mutex.
 */
#include "platform/linux/wayland_connection.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace voxlet::platform {

namespace {

// One sync request in flight; lives on the waiting thread's stack.
struct SyncWaiter {
    std::mutex* mutex = nullptr;
    std::condition_variable* synced = nullptr;
    // Null once the answer has been handled, which tells sync() that there is nothing left to
    // destroy.
    wl_callback* callback = nullptr;
    bool done = false;
};

void on_sync_done(void* data, wl_callback* callback, std::uint32_t /*serial*/) {
    auto* waiter = static_cast<SyncWaiter*>(data);
    wl_callback_destroy(callback);
    // Notifying under the mutex keeps the waiter's stack frame alive: sync() cannot return until
    // this handler has finished with it.
    const std::lock_guard lock(*waiter->mutex);
    waiter->callback = nullptr;
    waiter->done = true;
    waiter->synced->notify_all();
}

const wl_callback_listener sync_listener{on_sync_done};

} // namespace

Result<std::unique_ptr<WaylandConnection>> WaylandConnection::create() {
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection());
    connection->m_display.reset(wl_display_connect(nullptr));
    if (!connection->m_display) {
        return fail("Voxlet could not connect to the Wayland compositor.");
    }
    wl_display* display = connection->m_display.get();
    connection->m_registry.reset(wl_display_get_registry(display));
    // Static because libwayland keeps the pointer to the listener rather than a copy.
    static const wl_registry_listener listener{&WaylandConnection::on_global,
                                               &WaylandConnection::on_global_remove};
    wl_registry_add_listener(connection->m_registry.get(), &listener, connection.get());
    // The reader does not exist yet, so this dispatches the global events on the calling thread
    // and fills m_globals without the lock.
    if (wl_display_roundtrip(display) < 0) {
        return fail("Voxlet could not read what the Wayland compositor offers.");
    }
    if (const auto seat = connection->global(wl_seat_interface.name)) {
        connection->m_seat.reset(
            static_cast<wl_seat*>(connection->bind(*seat, &wl_seat_interface, 1)));
    }
    connection->m_stop_fd = eventfd(0, EFD_CLOEXEC);
    if (connection->m_stop_fd < 0) {
        return fail("Voxlet could not read what the Wayland compositor offers.");
    }
    // Started last, so a failure above leaves no thread to stop. The raw pointer stays valid when
    // the unique_ptr is moved.
    connection->m_reader = std::thread([raw = connection.get()] { raw->read_events(); });
    return connection;
}

WaylandConnection::~WaylandConnection() {
    if (m_reader.joinable()) {
        // An eventfd takes an 8-byte integer; a nonzero value makes it readable and wakes the
        // reader's poll.
        const std::uint64_t one = 1;
        (void)write(m_stop_fd, &one, sizeof one);
        m_reader.join();
    }
    if (m_stop_fd >= 0) {
        close(m_stop_fd);
    }
    // The proxies must go before the display they belong to, which is disconnected when the
    // members are destroyed.
    m_seat.reset();
    m_registry.reset();
    if (m_display) {
        (void)wl_display_flush(m_display.get());
    }
}

void WaylandConnection::on_global(void* data, wl_registry*, std::uint32_t name,
                                  const char* interface, std::uint32_t version) {
    auto* self = static_cast<WaylandConnection*>(data);
    // The first of a kind counts: the first seat is the user's.
    self->m_globals.try_emplace(interface, WaylandGlobal{name, version});
}

void WaylandConnection::on_global_remove(void* data, wl_registry*, std::uint32_t name) {
    auto* self = static_cast<WaylandConnection*>(data);
    // The removal event carries just the numeric name, so the map is searched by value instead of
    // by its interface key.
    std::erase_if(self->m_globals, [name](const auto& entry) { return entry.second.name == name; });
}

std::optional<WaylandGlobal> WaylandConnection::global(const std::string& interface) const {
    const auto found = m_globals.find(interface);
    if (found == m_globals.end()) {
        return std::nullopt;
    }
    return found->second;
}

void* WaylandConnection::bind(const WaylandGlobal& global, const wl_interface* interface,
                              std::uint32_t version) {
    // Asking for more than was advertised is a protocol error: advertised 3 and wanted 4 binds 3,
    // advertised 9 and wanted 1 binds 1.
    return wl_registry_bind(m_registry.get(), global.name, interface,
                            std::min(global.version, version));
}

bool WaylandConnection::flush() {
    if (m_broken) {
        return false;
    }
    // EAGAIN means the socket is full for now; the unsent requests stay queued for a later flush,
    // so the connection still counts as working.
    if (wl_display_flush(m_display.get()) < 0 && errno != EAGAIN) {
        mark_broken();
        return false;
    }
    return true;
}

bool WaylandConnection::sync(std::chrono::milliseconds limit) {
    SyncWaiter waiter{&m_sync_mutex, &m_synced};
    {
        // Held across both calls so the reader cannot dispatch the answer before the listener is
        // attached.
        const auto dispatch = hold_dispatch();
        if (m_broken) {
            return false;
        }
        waiter.callback = wl_display_sync(m_display.get());
        wl_callback_add_listener(waiter.callback, &sync_listener, &waiter);
    }
    (void)flush(); // a broken connection ends the wait below at once
    {
        std::unique_lock lock(m_sync_mutex);
        m_synced.wait_for(lock, limit, [&] { return waiter.done || m_broken; });
        if (waiter.done) {
            return true;
        }
    }
    // The answer may still come; it must not reach this stack frame then.
    const auto dispatch = hold_dispatch();
    // With both locks held the handler is either finished or can no longer run. An answer that
    // arrived just after the timeout still counts, hence returning `done`.
    const std::lock_guard lock(m_sync_mutex);
    if (waiter.callback != nullptr) {
        wl_callback_destroy(waiter.callback);
    }
    return waiter.done;
}

void WaylandConnection::mark_broken() {
    // Setting the flag under the mutex keeps a waiter from missing the wake-up between testing its
    // condition and going to sleep.
    const std::lock_guard lock(m_sync_mutex);
    m_broken = true;
    m_synced.notify_all();
}

void WaylandConnection::read_events() {
    wl_display* display = m_display.get();
    for (;;) {
        {
            const auto dispatch = hold_dispatch();
            // Preparing fails while events are still queued, so they are dispatched first. Once it
            // succeeds, each path must either read or cancel.
            while (wl_display_prepare_read(display) != 0) {
                if (wl_display_dispatch_pending(display) < 0) {
                    mark_broken();
                    return;
                }
            }
        }
        (void)flush();
        // The dispatch lock is free during the poll, so other threads can work while the reader
        // sleeps without a time limit.
        std::array<pollfd, 2> ready{pollfd{wl_display_get_fd(display), POLLIN, 0},
                                    pollfd{m_stop_fd, POLLIN, 0}};
        if (poll(ready.data(), ready.size(), -1) < 0 && errno != EINTR) {
            wl_display_cancel_read(display);
            mark_broken();
            return;
        }
        // Checked before the display, so a stop request wins over events that are waiting.
        if (ready[1].revents != 0) {
            wl_display_cancel_read(display);
            return;
        }
        // Also reached after EINTR, where both revents keep their initial 0.
        if (ready[0].revents == 0) {
            wl_display_cancel_read(display);
            continue;
        }
        // Reading just queues the events; their handlers run in the dispatch below, under the
        // lock.
        if (wl_display_read_events(display) < 0) {
            mark_broken();
            return;
        }
        const auto dispatch = hold_dispatch();
        if (wl_display_dispatch_pending(display) < 0) {
            mark_broken();
            return;
        }
    }
}

} // namespace voxlet::platform
