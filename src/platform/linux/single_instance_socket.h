#pragma once

#include "platform/single_instance.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace voxlet::platform {

// One instance per login session through a lock file and a Unix socket in the user's runtime
// folder, both named after the application identifier. The primary holds the lock for its whole
// life and listens on the socket (on GLib's main loop); a later launch sends its arguments and
// working directory there as one line and waits at most `ack_limit` for the answer line.
//
// Only the user's own processes take part: the folder must belong to the user and be closed to
// everyone else (0700), the lock file is never followed through a link, the primary hears only
// processes of the same user, and a later launch talks only to a listener of the same user.
class SocketSingleInstance final : public SingleInstance {
public:
    // The longest launch line the primary reads; a longer one is dropped unanswered.
    static constexpr std::size_t max_line_bytes = std::size_t{64} * 1024;

    SocketSingleInstance(std::filesystem::path folder, std::string name,
                         std::chrono::milliseconds ack_limit);
    ~SocketSingleInstance() override;
    SocketSingleInstance(const SocketSingleInstance&) = delete;
    SocketSingleInstance& operator=(const SocketSingleInstance&) = delete;

    // $XDG_RUNTIME_DIR (GLib's fallback when it is not set).
    static std::filesystem::path default_folder();

    Claim claim(const ForwardedLaunch& launch, SecondInstanceHandler on_second_instance) override;

    std::filesystem::path socket_path() const;

private:
    struct Listener;

    Claim forward(const ForwardedLaunch& launch) const;
    void listen();

    std::filesystem::path m_folder;
    std::string m_name;
    std::chrono::milliseconds m_ack_limit;
    int m_lock = -1;
    std::unique_ptr<Listener> m_listener;
};

} // namespace voxlet::platform
