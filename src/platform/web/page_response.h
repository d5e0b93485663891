#pragma once

#include <string>
#include <string_view>

namespace voxlet::platform {

// The headers the Windows shell answers an embedded page's file with, in the form WebView2 takes
// them ("Name: value" lines joined by CRLF): its media type, the pages' content security policy,
// and no guessing of the type by the engine.
std::string page_response_headers(std::string_view mime_type);

} // namespace voxlet::platform
