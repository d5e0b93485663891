#pragma once

#include "base/result.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace voxlet::platform {

// A monitor's work area (the screen without panels) in physical pixels, and its scale factor.
struct Monitor {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    double scale = 1.0;
    bool operator==(const Monitor&) const = default;
};

// The windows, the event channel to the pages and the user-interface thread. Window operations
// must run on the user-interface thread (use post_to_ui from elsewhere); each can fail.
class Shell {
public:
    virtual ~Shell() = default;

    // Runs `task` on the user-interface thread; false if the event loop cannot take it.
    virtual bool post_to_ui(std::function<void()> task) = 0;

    // Sends an event with its JSON payload to every window.
    virtual Status emit(std::string_view event, const nlohmann::json& payload) = 0;

    virtual bool has_window(std::string_view label) = 0;
    virtual Status show(std::string_view label) = 0;
    virtual Status hide(std::string_view label) = 0;
    virtual Status unminimize(std::string_view label) = 0;
    virtual Status focus(std::string_view label) = 0;
    virtual Result<bool> is_focused(std::string_view label) = 0;
    // False while the window is hidden or minimised.
    virtual Result<bool> is_visible(std::string_view label) = 0;
    virtual Status set_focusable(std::string_view label, bool focusable) = 0;
    virtual Status set_title(std::string_view label, std::string_view title) = 0;
    virtual Status set_inner_size(std::string_view label, int width, int height) = 0;
    virtual Status set_position(std::string_view label, int x, int y) = 0;
    virtual Status set_click_through(std::string_view label, bool enabled) = 0;
    virtual std::optional<Monitor> current_monitor(std::string_view label) = 0;
    virtual std::optional<Monitor> monitor_under_pointer() = 0;

    // Ends the event loop with `status`; false if the request cannot reach it.
    virtual bool request_exit(int status) = 0;
};

} // namespace voxlet::platform
