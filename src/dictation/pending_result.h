#pragma once

#include "dictation/dictation_state.h"
#include "settings/settings_state.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace voxlet::dictation {

// The file that remembers a dictation whose result has not arrived, beside the settings file.
inline constexpr std::string_view pending_result_file_name = "pending-result.json";
inline constexpr std::string_view pending_result_temporary_file_name = "pending-result.tmp";
inline constexpr std::size_t pending_result_file_limit = std::size_t{4} * 1024;

// True for a service dictation id: exactly 32 hexadecimal digits.
bool is_dictation_id(std::string_view id);

// The id of a dictation whose result was not delivered before the last exit, if the file in
// `folder` holds a well-formed one; anything else is ignored without a word.
std::optional<std::string> read_pending_dictation_id(const std::filesystem::path& folder);

// Takes the pending dictation of the file in `folder` (see read_pending_dictation_id), if any, as
// the pending id of `dictation`.
void recall_pending_dictation(DictationState& dictation, const std::filesystem::path& folder);

// Replaces the pending dictation id in `dictation`, and writes {"id":…} to "pending-result.json"
// beside the settings file of `settings` durably (or deletes the file for none). File failures are
// ignored: the id in memory still guards new dictations.
void set_pending_dictation(const settings::SettingsState& settings, DictationState& dictation,
                           std::optional<std::string> id);

} // namespace voxlet::dictation
