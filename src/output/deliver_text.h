#pragma once

#include "platform/keyboard.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace voxlet::app {
class App;
}

namespace voxlet::output {

// How a transcript reached the user.
struct DeliveryResult {
    bool inserted = false;
    bool copied = false;
    std::string message; // "ready", "focus_changed", "insertion_failed", "clipboard_failed",
                         // "manual_copy"

    [[nodiscard]] nlohmann::json to_json() const {
        return {{"inserted", inserted}, {"copied", copied}, {"message", message}};
    }
};

// Delivers a transcript by the `output` setting: typed into `target_window` ("insert"), put on
// the clipboard ("clipboard"), both, or left for the user to copy ("manual"). Typing happens only
// when the window that had the focus at the start still has it and was not the main window. Never
// fails: what went wrong is in the record, and the text stays in the result either way.
DeliveryResult deliver_text(app::App& app, const std::string& text, const std::string& output,
                            std::optional<platform::WindowHandle> target_window,
                            bool main_window_focused);

} // namespace voxlet::output
