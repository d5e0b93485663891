#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace voxlet::api {

// The deepest nesting of arrays and objects read from the service. Real replies nest a few
// levels; a deeper document can only be hostile, and copying or destroying one recursively
// would exhaust the stack.
inline constexpr int max_json_depth = 64;

// Parses one JSON document (white space around it allowed); none when the text is not one JSON
// document or nests arrays and objects deeper than max_json_depth.
std::optional<nlohmann::json> parse_bounded_json(std::string_view text);

} // namespace voxlet::api
