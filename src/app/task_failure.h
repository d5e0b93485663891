#pragma once

#include <exception>
#include <iostream>
#include <string_view>

namespace voxlet::app {

// What the user is told when a bug, not the network or a device, ended an operation.
inline constexpr std::string_view internal_error_sentence =
    "Voxlet ran into an internal error. Try again.";

// The completion handler of a background task that reports nothing: an exception leaving it can
// only be a bug, so it is named on standard error instead of vanishing.
inline auto log_task_failure(std::string_view task) {
    return [task](const std::exception_ptr& error) {
        if (!error) {
            return;
        }
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& bug) {
            std::cerr << "voxlet: " << task << " failed: " << bug.what() << "\n";
        } catch (...) {
            std::cerr << "voxlet: " << task << " failed.\n";
        }
    };
}

} // namespace voxlet::app
