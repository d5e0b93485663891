#pragma once

#include "base/result.h"

#include <boost/url/url.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace voxlet::dictation {

// Accepts the service's `stream_url` only when it is an absolute "wss" URL on exactly the API
// base URL's host, with the path "/desktop/stream/" + `dictation_id`, no query and no user name.
// The port and a fragment are not looked at.
Result<boost::urls::url> check_stream_url(const std::optional<std::string>& stream_url,
                                          std::string_view dictation_id,
                                          std::string_view api_base_url);

} // namespace voxlet::dictation
