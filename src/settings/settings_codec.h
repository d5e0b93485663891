#pragma once

#include "base/result.h"
#include "domain/settings.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace voxlet::settings {

// Reads a settings record from its object form or from the array of the nine values in file
// order. A missing member takes its default; an unknown member or a wrong type refuses the whole
// record with a sentence that names the member.
Result<Settings> decode_settings(const nlohmann::json& value);

// The record as a JSON object with its nine members in file order.
nlohmann::ordered_json encode_settings(const Settings& settings);

// The text of a mode or output as the settings file and the windows spell it.
std::string_view to_text(Mode mode);
std::string_view to_text(Output output);

// The settings file's text: pretty-printed, two-space indent, no trailing newline.
std::string settings_file_text(const Settings& settings);

} // namespace voxlet::settings
