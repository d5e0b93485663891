/*
 * Answers every delivery request with both flags false, leaving the app, the text and the window
 * unused; only the output setting picks the message.
 */
#include "output/deliver_text.h"

namespace voxlet::output {

DeliveryResult deliver_text(app::App&, const std::string&, settings::Output output,
                            std::optional<platform::WindowHandle>, bool) {
    return DeliveryResult{.inserted = false,
                          .copied = false,
                          .message = output == settings::Output::Manual ? "manual_copy" : "ready"};
}

} // namespace voxlet::output
