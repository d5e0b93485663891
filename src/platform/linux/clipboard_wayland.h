#pragma once

#include "platform/clipboard.h"
#include "platform/linux/wayland_connection.h"

#include <chrono>
#include <memory>
#include <string>

struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_source_v1;

namespace voxlet::platform {

// The clipboard of a wlroots compositor through the data-control protocol, which lets a program
// without the keyboard focus set it. The text is served to pasting programs from the connection's
// thread until another program takes the clipboard; it leaves with the program.
class WaylandDataControlClipboard final : public Clipboard {
public:
    // Fails where the compositor offers no data control or the session has no seat.
    static Result<std::unique_ptr<WaylandDataControlClipboard>>
    create(WaylandConnection& connection,
           std::chrono::milliseconds wait_limit = std::chrono::seconds(2));
    ~WaylandDataControlClipboard() override;
    WaylandDataControlClipboard(const WaylandDataControlClipboard&) = delete;
    WaylandDataControlClipboard& operator=(const WaylandDataControlClipboard&) = delete;

    Status set_text(const std::string& text) override;

private:
    WaylandDataControlClipboard(WaylandConnection& connection, std::chrono::milliseconds limit)
        : m_connection(connection), m_wait_limit(limit) {}

    static void on_send(void* data, zwlr_data_control_source_v1* source, const char* mime_type,
                        std::int32_t fd);
    static void on_cancelled(void* data, zwlr_data_control_source_v1* source);

    WaylandConnection& m_connection;
    std::chrono::milliseconds m_wait_limit;
    // Under the connection's dispatch lock.
    zwlr_data_control_manager_v1* m_manager = nullptr;
    zwlr_data_control_device_v1* m_device = nullptr;
    zwlr_data_control_source_v1* m_source = nullptr;
    std::string m_text;
};

} // namespace voxlet::platform
