#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace voxlet::platform {

struct ForwardedLaunch {
    std::vector<std::string> arguments;
    std::filesystem::path working_directory;
};

enum class InstanceRole { Primary, Forwarded };

// One instance per login session. The first launch becomes primary and hears about later ones;
// a later launch hands its arguments to the primary and should end with status 0.
class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    virtual InstanceRole claim(const ForwardedLaunch& launch,
                               std::function<void(const ForwardedLaunch&)> on_second_instance) = 0;
};

} // namespace voxlet::platform
