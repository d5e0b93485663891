#include "platform/web/page_response.h"

#include "app/app_config.h"

namespace voxlet::platform {

std::string page_response_headers(std::string_view mime_type) {
    // The command channel is WebView2's web messages, not a network origin: nothing beyond the
    // policy's own sources may be connected to.
    std::string headers = "Content-Type: ";
    headers += mime_type;
    headers += "\r\nContent-Security-Policy: ";
    headers += app::content_security_policy("", "");
    headers += "\r\nX-Content-Type-Options: nosniff";
    return headers;
}

} // namespace voxlet::platform
