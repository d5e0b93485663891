#pragma once

#include "base/result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace voxlet::platform {

struct ForwardedLaunch {
    std::vector<std::string> arguments;
    std::filesystem::path working_directory;
};

enum class InstanceRole { Primary, Forwarded };

struct Claim {
    InstanceRole role = InstanceRole::Primary;
    // For a forwarded launch: whether the primary answered in time, and the sentence it refused
    // the launch with, if it did.
    bool answered = false;
    std::optional<Sentence> refusal;
};

// The primary's handling of a later launch; a failure is sent back to that launch.
using SecondInstanceHandler = std::function<Status(const ForwardedLaunch&)>;

// One instance per login session. The first launch becomes primary and hears about later ones;
// a later launch hands its arguments to the primary and ends.
class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    virtual Claim claim(const ForwardedLaunch& launch,
                        SecondInstanceHandler on_second_instance) = 0;
};

} // namespace voxlet::platform
