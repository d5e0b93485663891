#pragma once

#include "platform/clipboard.h"

#include <chrono>

namespace voxlet::platform {

// The CLIPBOARD selection through GTK, served from the user-interface thread so other programs
// can paste it while Voxlet runs; GTK hands it to a clipboard manager when the program ends.
// Calls from other threads are posted to the user-interface thread and wait at most `wait_limit`.
class GtkTextClipboard final : public Clipboard {
public:
    explicit GtkTextClipboard(std::chrono::milliseconds wait_limit = std::chrono::seconds(2))
        : m_wait_limit(wait_limit) {}
    Status set_text(const std::string& text) override;

private:
    std::chrono::milliseconds m_wait_limit;
};

} // namespace voxlet::platform
