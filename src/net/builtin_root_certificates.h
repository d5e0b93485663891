#pragma once

#include <array>
#include <span>
#include <string_view>

namespace voxlet::net {

// The Mozilla root certificates compiled into the program, one PEM text each.
std::span<const std::string_view> builtin_root_certificates();

} // namespace voxlet::net
