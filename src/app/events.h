/*
 * Gives the event names one spelling, shared by the code that emits them.
 */
#pragma once

#include <string_view>

namespace voxlet::app::events {

// The events the core sends to every window.
inline constexpr std::string_view dictation_state = "dictation-state";
inline constexpr std::string_view settings_state = "settings-state";
inline constexpr std::string_view account_state = "account-state";
inline constexpr std::string_view permission_state = "permission-state";
inline constexpr std::string_view shortcut_state = "shortcut-state";
inline constexpr std::string_view audio_level = "audio-level";
// show_settings sends this with a null payload, once the main window has been shown and focused.
inline constexpr std::string_view open_settings = "open-settings";

} // namespace voxlet::app::events
