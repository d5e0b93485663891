#pragma once

#include "domain/delivery_result.h"
#include "domain/settings.h"
#include "platform/keyboard.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace voxlet::app {
class App;
}

namespace voxlet::output {

// SEAM: text delivery (typing into the target window, the clipboard) is being built separately.
// Until it lands, every transcript is left for the user to copy: nothing is typed or copied, and
// the message is "manual_copy" for the "manual" output and "ready" otherwise.
DeliveryResult deliver_text(app::App& app, const std::string& text, settings::Output output,
                            std::optional<platform::WindowHandle> target_window,
                            bool main_window_focused);

} // namespace voxlet::output
