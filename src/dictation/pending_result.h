#pragma once

#include <optional>
#include <string>

namespace voxlet::app {
class App;
}

namespace voxlet::dictation {

// The file that remembers a dictation whose result has not arrived, beside the settings file.
inline constexpr const char* pending_result_file_name = "pending-result.json";

// Replaces the pending dictation id, and writes {"id":…} to "pending-result.json" (or deletes
// the file for none). File failures are ignored: the id in memory still guards new dictations.
void set_pending_dictation(app::App& app, std::optional<std::string> id);

} // namespace voxlet::dictation
