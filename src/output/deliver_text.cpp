#include "output/deliver_text.h"

namespace voxlet::output {

DeliveryResult deliver_text(app::App&, const std::string&, const std::string& output,
                            std::optional<platform::WindowHandle>, bool) {
    return DeliveryResult{.inserted = false,
                          .copied = false,
                          .message = output == "manual" ? "manual_copy" : "ready"};
}

} // namespace voxlet::output
