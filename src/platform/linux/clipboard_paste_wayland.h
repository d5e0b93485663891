#pragma once

#include "platform/linux/paste_clipboard.h"
#include "platform/linux/wayland_connection.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_source_v1;
struct zwlr_data_control_offer_v1;

namespace voxlet::platform {

// The clipboard lent for a paste through the data-control protocol, which lets a program in the
// background read and set it: every type of the person's contents is read and kept, the text is
// offered, and the kept contents are offered again once the text was taken. They then stay on the
// clipboard while Voxlet runs, or until another program copies. Contents that cannot be kept
// whole (too large, or their owner does not answer) are not replaced: nothing is lent.
class WaylandPasteClipboard final : public PasteClipboard {
public:
    // Fails where the compositor offers no data control or the session has no seat.
    static Result<std::unique_ptr<WaylandPasteClipboard>> create(WaylandConnection& connection);
    ~WaylandPasteClipboard() override;
    WaylandPasteClipboard(const WaylandPasteClipboard&) = delete;
    WaylandPasteClipboard& operator=(const WaylandPasteClipboard&) = delete;

    Status lend(const std::string& text) override;
    bool give_back_once_taken(std::chrono::milliseconds limit) override;

private:
    using Contents = std::vector<std::pair<std::string, std::string>>; // type, data

    explicit WaylandPasteClipboard(WaylandConnection& connection) : m_connection(connection) {}
    // None when the contents could not be read whole.
    std::optional<Contents> read_selection();
    void offer(Contents contents, bool lent);

    static void on_data_offer(void* data, zwlr_data_control_device_v1* device,
                              zwlr_data_control_offer_v1* offer);
    static void on_selection(void* data, zwlr_data_control_device_v1* device,
                             zwlr_data_control_offer_v1* offer);
    static void on_finished(void* data, zwlr_data_control_device_v1* device);
    static void on_offer_type(void* data, zwlr_data_control_offer_v1* offer, const char* type);
    static void on_send(void* data, zwlr_data_control_source_v1* source, const char* type,
                        std::int32_t fd);
    static void on_cancelled(void* data, zwlr_data_control_source_v1* source);

    WaylandConnection& m_connection;
    // Under the connection's dispatch lock.
    zwlr_data_control_manager_v1* m_manager = nullptr;
    zwlr_data_control_device_v1* m_device = nullptr;
    zwlr_data_control_source_v1* m_source = nullptr; // the one offered now, if any
    bool m_source_lent = false;                      // it offers the lent text
    Contents m_offered;                              // what it offers
    std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> m_offers; // with their types
    zwlr_data_control_offer_v1* m_selection = nullptr; // the clipboard as it is now

    std::mutex m_taken_mutex;
    std::condition_variable m_taken_changed;
    bool m_taken = false; // under m_taken_mutex
    Contents m_kept;      // the person's contents while the text is lent
};

} // namespace voxlet::platform
