#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace voxlet::auth {

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, a space becomes "+", every
// other byte becomes %XX.
std::string form_urlencode(std::string_view text);

// `base` followed by "?" and the parameters, form-encoded, in the order given.
std::string with_form_query(std::string base,
                            const std::vector<std::pair<std::string_view, std::string>>& params);

} // namespace voxlet::auth
