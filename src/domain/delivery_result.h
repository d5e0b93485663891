#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace voxlet::output {

// How a transcript reached the user.
struct DeliveryResult {
    bool inserted = false;
    bool copied = false;
    std::string message;

    [[nodiscard]] nlohmann::json to_json() const {
        return {{"inserted", inserted}, {"copied", copied}, {"message", message}};
    }
};

} // namespace voxlet::output
