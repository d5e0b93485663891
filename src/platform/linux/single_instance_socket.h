#pragma once

#include "platform/single_instance.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace voxlet::platform {

// One instance per login session through a lock file and a Unix socket in the user's runtime
// folder, both named after the application identifier. The primary holds the lock for its whole
// life and listens on the socket (on GLib's main loop); a later launch sends its arguments and
// working directory there and waits at most `ack_limit` for the acknowledgement.
class SocketSingleInstance final : public SingleInstance {
public:
    SocketSingleInstance(std::filesystem::path folder, std::string name,
                         std::chrono::milliseconds ack_limit);
    ~SocketSingleInstance() override;
    SocketSingleInstance(const SocketSingleInstance&) = delete;
    SocketSingleInstance& operator=(const SocketSingleInstance&) = delete;

    // $XDG_RUNTIME_DIR (GLib's fallback when it is not set).
    static std::filesystem::path default_folder();

    InstanceRole claim(const ForwardedLaunch& launch,
                       std::function<void(const ForwardedLaunch&)> on_second_instance) override;

    std::filesystem::path socket_path() const;

private:
    struct Listener;

    void forward(const ForwardedLaunch& launch) const;
    void listen();

    std::filesystem::path m_folder;
    std::string m_name;
    std::chrono::milliseconds m_ack_limit;
    int m_lock = -1;
    std::unique_ptr<Listener> m_listener;
};

} // namespace voxlet::platform
