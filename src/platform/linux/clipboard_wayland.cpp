#include "platform/linux/clipboard_wayland.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace voxlet::platform {

namespace {

Sentence not_written() {
    return fail("Could not access the clipboard. Your text is still available in the app.");
}

// The names programs ask for plain text by, on Wayland and, through XWayland, on X11.
constexpr std::array<const char*, 5> text_types{"text/plain;charset=utf-8", "text/plain",
                                                "UTF8_STRING", "TEXT", "STRING"};

// Writes `text` to a pasting program, giving up on one that stops reading.
void serve(int fd, const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t done = 0;
    while (done < text.size()) {
        const auto written = write(fd, text.data() + done, text.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if ((written < 0 && errno != EAGAIN && errno != EINTR) || left.count() <= 0) {
            return;
        }
        pollfd writable{fd, POLLOUT, 0};
        (void)poll(&writable, 1, static_cast<int>(left.count()));
    }
}

void ignore_offer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}

void release_selection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    // What other programs offer is never read here. Each offer is announced, then described,
    // then named the selection; released here, after the last of its events.
    if (offer != nullptr) {
        zwlr_data_control_offer_v1_destroy(offer);
    }
}

void on_finished(void* data, zwlr_data_control_device_v1* device) {
    // The seat went away; the clipboard cannot be set any more.
    *static_cast<zwlr_data_control_device_v1**>(data) = nullptr;
    zwlr_data_control_device_v1_destroy(device);
}

} // namespace

Result<std::unique_ptr<WaylandDataControlClipboard>>
WaylandDataControlClipboard::create(WaylandConnection& connection,
                                    std::chrono::milliseconds wait_limit) {
    std::unique_ptr<WaylandDataControlClipboard> clipboard(
        new WaylandDataControlClipboard(connection, wait_limit));
    const auto dispatch = connection.hold_dispatch();
    const auto global = connection.global(zwlr_data_control_manager_v1_interface.name);
    if (!global || connection.seat() == nullptr) {
        return fail("This Wayland compositor offers no clipboard for programs in the background.");
    }
    auto* manager = static_cast<zwlr_data_control_manager_v1*>(
        connection.bind(*global, &zwlr_data_control_manager_v1_interface, 1));
    clipboard->m_device = zwlr_data_control_manager_v1_get_data_device(manager, connection.seat());
    static const zwlr_data_control_device_v1_listener listener{ignore_offer, release_selection,
                                                               on_finished};
    zwlr_data_control_device_v1_add_listener(clipboard->m_device, &listener, &clipboard->m_device);
    // Sources are made through the manager, so it stays with the device.
    clipboard->m_manager = manager;
    return clipboard;
}

WaylandDataControlClipboard::~WaylandDataControlClipboard() {
    // Offers already sent to the device are handled (and released) first: libwayland frees no
    // object an event brings when that event waits for a proxy destroyed meanwhile.
    (void)m_connection.sync(m_wait_limit);
    const auto dispatch = m_connection.hold_dispatch();
    if (m_source != nullptr) {
        zwlr_data_control_source_v1_destroy(m_source);
    }
    if (m_device != nullptr) {
        zwlr_data_control_device_v1_destroy(m_device);
    }
    zwlr_data_control_manager_v1_destroy(m_manager);
    (void)m_connection.flush();
}

Status WaylandDataControlClipboard::set_text(const std::string& text) {
    {
        const auto dispatch = m_connection.hold_dispatch();
        if (m_device == nullptr || !m_connection.alive()) {
            return not_written();
        }
        if (m_source != nullptr) {
            zwlr_data_control_source_v1_destroy(m_source);
        }
        m_text = text;
        m_source = zwlr_data_control_manager_v1_create_data_source(m_manager);
        static const zwlr_data_control_source_v1_listener listener{
            &WaylandDataControlClipboard::on_send, &WaylandDataControlClipboard::on_cancelled};
        zwlr_data_control_source_v1_add_listener(m_source, &listener, this);
        for (const char* type : text_types) {
            zwlr_data_control_source_v1_offer(m_source, type);
        }
        zwlr_data_control_device_v1_set_selection(m_device, m_source);
    }
    // The text is on the clipboard once the compositor has taken the request.
    if (!m_connection.sync(m_wait_limit)) {
        return not_written();
    }
    return {};
}

void WaylandDataControlClipboard::on_send(void* data, zwlr_data_control_source_v1*,
                                          const char* /*mime_type*/, std::int32_t fd) {
    const auto* self = static_cast<WaylandDataControlClipboard*>(data);
    // Never blocks the connection's thread longer than the limit.
    (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    serve(fd, self->m_text, self->m_wait_limit);
    close(fd);
}

void WaylandDataControlClipboard::on_cancelled(void* data, zwlr_data_control_source_v1* source) {
    // Another program took the clipboard.
    auto* self = static_cast<WaylandDataControlClipboard*>(data);
    if (self->m_source == source) {
        self->m_source = nullptr;
    }
    zwlr_data_control_source_v1_destroy(source);
}

} // namespace voxlet::platform
