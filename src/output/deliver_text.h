#pragma once

#include "platform/keyboard.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace voxlet::app {
class App;
}

namespace voxlet::output {

// How a transcript reached the user.
struct DeliveryResult {
    bool inserted = false;
    bool copied = false;
    std::string message;

    [[nodiscard]] nlohmann::json to_json() const {
        return {{"inserted", inserted}, {"copied", copied}, {"message", message}};
    }
};

// SEAM: text delivery (typing into the target window, the clipboard) is being built separately.
// Until it lands, every transcript is left for the user to copy: nothing is typed or copied, and
// the message is "manual_copy" for the "manual" output and "ready" otherwise.
DeliveryResult deliver_text(app::App& app, const std::string& text, const std::string& output,
                            std::optional<platform::WindowHandle> target_window,
                            bool main_window_focused);

} // namespace voxlet::output
