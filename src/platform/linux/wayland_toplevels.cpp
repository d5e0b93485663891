/*
 * Keeps a map from each announced window's protocol handle to an id and an activation flag, filled
 * by compositor events. The manager's event adds an entry and attaches a listener to the new
 * handle; state events then write a pending flag, done events publish it, and a closed event
 * removes the entry. The lookup reads only published flags, so its caller must hold the dispatch
 * lock against the callbacks that change the map.
 */
#include "platform/linux/wayland_toplevels.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <span>

namespace voxlet::platform {

namespace {

// Fills the listener slots for events that don't matter here. libwayland aborts when an event
// arrives for a null slot, so each one needs a function.
template <typename... Arguments>
void ignore(void*, zwlr_foreign_toplevel_handle_v1*, Arguments...) {}

} // namespace

std::unique_ptr<WaylandToplevels> WaylandToplevels::create(WaylandConnection& connection) {
    // Held until return, so no event is dispatched between binding the manager and adding its
    // listener; libwayland drops events for a proxy that has no listener yet.
    const auto dispatch = connection.hold_dispatch();
    const auto global = connection.global(zwlr_foreign_toplevel_manager_v1_interface.name);
    if (!global) {
        return nullptr;
    }
    std::unique_ptr<WaylandToplevels> toplevels(new WaylandToplevels(connection));
    toplevels->m_manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        connection.bind(*global, &zwlr_foreign_toplevel_manager_v1_interface, 3));
    static const zwlr_foreign_toplevel_manager_v1_listener listener{
        &WaylandToplevels::on_toplevel, [](void* data, zwlr_foreign_toplevel_manager_v1* manager) {
            // The compositor stopped listing windows; what it listed stays as it was.
            static_cast<WaylandToplevels*>(data)->m_manager = nullptr;
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager));
        }};
    zwlr_foreign_toplevel_manager_v1_add_listener(toplevels->m_manager, &listener, toplevels.get());
    return toplevels;
}

WaylandToplevels::~WaylandToplevels() {
    // Windows already announced are taken in (and released below) first: libwayland frees no
    // object an event brings when that event waits for a proxy destroyed meanwhile.
    (void)m_connection.sync(std::chrono::seconds(2));
    const auto dispatch = m_connection.hold_dispatch();
    for (const auto& entry : m_toplevels) {
        zwlr_foreign_toplevel_handle_v1_destroy(entry.first);
    }
    // Null here means the compositor already finished the manager and the callback destroyed its
    // proxy, so a second destroy would be a double free.
    if (m_manager != nullptr) {
        zwlr_foreign_toplevel_manager_v1_stop(m_manager);
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_manager));
    }
    (void)m_connection.flush();
}

std::optional<WindowHandle> WaylandToplevels::activated() const {
    for (const auto& entry : m_toplevels) {
        if (entry.second.activated) {
            return entry.second.id;
        }
    }
    return std::nullopt;
}

void WaylandToplevels::on_toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                                   zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<WaylandToplevels*>(data);
    // Ids count up from 1 and are not taken from the handle, so a later window whose proxy lands
    // at a freed address still gets a new id.
    self->m_toplevels.emplace(handle, Toplevel{.id = self->m_next_id++});
    static const zwlr_foreign_toplevel_handle_v1_listener listener{
        .title = ignore<const char*>,
        .app_id = ignore<const char*>,
        .output_enter = ignore<wl_output*>,
        .output_leave = ignore<wl_output*>,
        .state = &WaylandToplevels::on_state,
        .done = &WaylandToplevels::on_done,
        .closed = &WaylandToplevels::on_closed,
        .parent = ignore<zwlr_foreign_toplevel_handle_v1*>,
    };
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, self);
}

void WaylandToplevels::on_state(void* data, zwlr_foreign_toplevel_handle_v1* handle,
                                wl_array* states) {
    auto* self = static_cast<WaylandToplevels*>(data);
    const std::span<const std::uint32_t> values(static_cast<const std::uint32_t*>(states->data),
                                                states->size / sizeof(std::uint32_t));
    // Each event carries the full set of states, so a missing activated entry means the window
    // lost activation, and an empty array gives false.
    bool activated = false;
    for (const auto value : values) {
        activated = activated || value == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    }
    self->m_toplevels[handle].activated_pending = activated;
}

void WaylandToplevels::on_done(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    auto& toplevel = static_cast<WaylandToplevels*>(data)->m_toplevels[handle];
    // With pending true and activated false, the lookup skips this window until this line runs.
    toplevel.activated = toplevel.activated_pending;
}

void WaylandToplevels::on_closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    static_cast<WaylandToplevels*>(data)->m_toplevels.erase(handle);
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
}

} // namespace voxlet::platform
