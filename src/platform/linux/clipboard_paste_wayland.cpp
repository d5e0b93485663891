#include "platform/linux/clipboard_paste_wayland.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace voxlet::platform {

namespace {

constexpr std::array<const char*, 5> text_types{"text/plain;charset=utf-8", "text/plain",
                                                "UTF8_STRING", "TEXT", "STRING"};
// The most of the person's clipboard kept aside: larger contents (a big image, say) are not
// copied into this program, and the clipboard is then not lent.
constexpr std::size_t most_kept = 32 * 1024 * 1024;
constexpr auto read_limit = std::chrono::seconds(2);
constexpr auto write_limit = std::chrono::seconds(2);
constexpr auto settle_time = std::chrono::milliseconds(150);

// Reads what the owner of the clipboard writes to `fd` until it closes it; none after the limit
// or past most_kept bytes.
std::optional<std::string> read_all(int fd, std::size_t budget) {
    const auto deadline = std::chrono::steady_clock::now() + read_limit;
    std::string data;
    std::array<char, 65536> chunk{};
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            return std::nullopt;
        }
        const auto got = read(fd, chunk.data(), chunk.size());
        if (got == 0) {
            return data;
        }
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        data.append(chunk.data(), static_cast<std::size_t>(got));
        if (data.size() > budget) {
            return std::nullopt;
        }
    }
}

void serve(int fd, const std::string& data) {
    const auto deadline = std::chrono::steady_clock::now() + write_limit;
    std::size_t done = 0;
    while (done < data.size()) {
        const auto written = write(fd, data.data() + done, data.size() - done);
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

// Waits until the reader has read everything written to the pipe `fd`, up to the write limit.
void wait_drained(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + write_limit;
    int unread = 0;
    while (ioctl(fd, FIONREAD, &unread) == 0 && unread > 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

Result<std::unique_ptr<WaylandPasteClipboard>>
WaylandPasteClipboard::create(WaylandConnection& connection) {
    std::unique_ptr<WaylandPasteClipboard> clipboard(new WaylandPasteClipboard(connection));
    const auto dispatch = connection.hold_dispatch();
    const auto global = connection.global(zwlr_data_control_manager_v1_interface.name);
    if (!global || connection.seat() == nullptr) {
        return fail("This Wayland compositor offers no clipboard for programs in the background.");
    }
    clipboard->m_manager = static_cast<zwlr_data_control_manager_v1*>(
        connection.bind(*global, &zwlr_data_control_manager_v1_interface, 1));
    clipboard->m_device =
        zwlr_data_control_manager_v1_get_data_device(clipboard->m_manager, connection.seat());
    static const zwlr_data_control_device_v1_listener listener{
        &WaylandPasteClipboard::on_data_offer, &WaylandPasteClipboard::on_selection,
        &WaylandPasteClipboard::on_finished};
    zwlr_data_control_device_v1_add_listener(clipboard->m_device, &listener, clipboard.get());
    (void)connection.flush();
    return clipboard;
}

WaylandPasteClipboard::~WaylandPasteClipboard() {
    // Offers already on their way are handled first (see WaylandDataControlClipboard).
    (void)m_connection.sync(std::chrono::seconds(2));
    const auto dispatch = m_connection.hold_dispatch();
    for (const auto& [offer, types] : m_offers) {
        zwlr_data_control_offer_v1_destroy(offer);
    }
    if (m_source != nullptr) {
        zwlr_data_control_source_v1_destroy(m_source);
    }
    if (m_device != nullptr) {
        zwlr_data_control_device_v1_destroy(m_device);
    }
    zwlr_data_control_manager_v1_destroy(m_manager);
    (void)m_connection.flush();
}

std::optional<WaylandPasteClipboard::Contents> WaylandPasteClipboard::read_selection() {
    // The clipboard as the compositor last announced it.
    (void)m_connection.sync(std::chrono::seconds(2));
    Contents contents;
    std::size_t budget = most_kept;
    std::vector<std::string> types;
    {
        const auto dispatch = m_connection.hold_dispatch();
        if (m_selection == nullptr) {
            return contents;
        }
        types = m_offers[m_selection];
    }
    for (const auto& type : types) {
        int pipe_ends[2];
        if (pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            return std::nullopt;
        }
        {
            const auto dispatch = m_connection.hold_dispatch();
            if (m_selection == nullptr) {
                close(pipe_ends[0]);
                close(pipe_ends[1]);
                return std::nullopt;
            }
            zwlr_data_control_offer_v1_receive(m_selection, type.c_str(), pipe_ends[1]);
        }
        (void)m_connection.flush();
        close(pipe_ends[1]);
        // Read without the dispatch lock: the owner may be this program itself, whose answer
        // comes from the connection's thread.
        auto data = read_all(pipe_ends[0], budget);
        close(pipe_ends[0]);
        if (!data) {
            return std::nullopt;
        }
        budget -= data->size();
        contents.emplace_back(type, std::move(*data));
    }
    return contents;
}

void WaylandPasteClipboard::offer(Contents contents, bool lent) {
    {
        const auto dispatch = m_connection.hold_dispatch();
        if (m_device == nullptr) {
            return;
        }
        if (m_source != nullptr) {
            zwlr_data_control_source_v1_destroy(m_source);
            m_source = nullptr;
        }
        m_offered = std::move(contents);
        m_source_lent = lent;
        if (m_offered.empty()) {
            zwlr_data_control_device_v1_set_selection(m_device, nullptr);
        } else {
            m_source = zwlr_data_control_manager_v1_create_data_source(m_manager);
            static const zwlr_data_control_source_v1_listener listener{
                &WaylandPasteClipboard::on_send, &WaylandPasteClipboard::on_cancelled};
            zwlr_data_control_source_v1_add_listener(m_source, &listener, this);
            for (const auto& [type, data] : m_offered) {
                zwlr_data_control_source_v1_offer(m_source, type.c_str());
            }
            zwlr_data_control_device_v1_set_selection(m_device, m_source);
        }
    }
    (void)m_connection.sync(std::chrono::seconds(2));
}

Status WaylandPasteClipboard::lend(const std::string& text) {
    {
        const auto dispatch = m_connection.hold_dispatch();
        if (m_device == nullptr || !m_connection.alive()) {
            return fail("The clipboard could not be used to paste the text.");
        }
    }
    auto kept = read_selection();
    if (!kept) {
        return fail(
            "What is on the clipboard could not be kept aside, so the text was not pasted.");
    }
    m_kept = std::move(*kept);
    {
        const std::lock_guard lock(m_taken_mutex);
        m_taken = false;
    }
    Contents lent;
    for (const char* type : text_types) {
        lent.emplace_back(type, text);
    }
    offer(std::move(lent), true);
    return {};
}

bool WaylandPasteClipboard::give_back_once_taken(std::chrono::milliseconds limit) {
    bool taken = false;
    {
        std::unique_lock lock(m_taken_mutex);
        taken = m_taken_changed.wait_for(lock, limit, [this] { return m_taken; });
    }
    if (taken) {
        // The program has the whole text; it finishes the read it started before the clipboard
        // changes under it.
        std::this_thread::sleep_for(settle_time);
    }
    offer(std::exchange(m_kept, {}), false);
    return taken;
}

void WaylandPasteClipboard::on_data_offer(void* data, zwlr_data_control_device_v1*,
                                          zwlr_data_control_offer_v1* offer) {
    auto* self = static_cast<WaylandPasteClipboard*>(data);
    self->m_offers[offer];
    static const zwlr_data_control_offer_v1_listener listener{
        &WaylandPasteClipboard::on_offer_type};
    zwlr_data_control_offer_v1_add_listener(offer, &listener, self);
}

void WaylandPasteClipboard::on_offer_type(void* data, zwlr_data_control_offer_v1* offer,
                                          const char* type) {
    static_cast<WaylandPasteClipboard*>(data)->m_offers[offer].emplace_back(type);
}

void WaylandPasteClipboard::on_selection(void* data, zwlr_data_control_device_v1*,
                                         zwlr_data_control_offer_v1* offer) {
    auto* self = static_cast<WaylandPasteClipboard*>(data);
    // The offer named before is replaced; every other offer announced (the primary selection's)
    // is not wanted either.
    for (auto entry = self->m_offers.begin(); entry != self->m_offers.end();) {
        if (entry->first != offer) {
            zwlr_data_control_offer_v1_destroy(entry->first);
            entry = self->m_offers.erase(entry);
        } else {
            ++entry;
        }
    }
    self->m_selection = offer;
}

void WaylandPasteClipboard::on_finished(void* data, zwlr_data_control_device_v1* device) {
    auto* self = static_cast<WaylandPasteClipboard*>(data);
    self->m_device = nullptr;
    zwlr_data_control_device_v1_destroy(device);
}

void WaylandPasteClipboard::on_send(void* data, zwlr_data_control_source_v1* source,
                                    const char* type, std::int32_t fd) {
    auto* self = static_cast<WaylandPasteClipboard*>(data);
    (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (source != self->m_source) {
        close(fd);
        return;
    }
    for (const auto& [offered, contents] : self->m_offered) {
        if (offered == type) {
            serve(fd, contents);
            break;
        }
    }
    if (self->m_source_lent) {
        // The pasting program may drop a read still under way when the clipboard changes, so
        // the text counts as taken once it has read every byte.
        wait_drained(fd);
    }
    close(fd);
    if (!self->m_source_lent) {
        return;
    }
    const std::lock_guard lock(self->m_taken_mutex);
    self->m_taken = true;
    self->m_taken_changed.notify_all();
}

void WaylandPasteClipboard::on_cancelled(void* data, zwlr_data_control_source_v1* source) {
    auto* self = static_cast<WaylandPasteClipboard*>(data);
    if (self->m_source == source) {
        self->m_source = nullptr;
    }
    zwlr_data_control_source_v1_destroy(source);
}

} // namespace voxlet::platform
