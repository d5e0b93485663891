#pragma once

#include "platform/single_instance.h"
#include "platform/windows/win32_handles.h"

#include <chrono>
#include <memory>
#include <string>

namespace voxlet::platform {

// One instance per logon session through a named mutex "<name>-sim" and a hidden message-only
// window of the class "<name>-sic" titled "<name>-siw". The primary holds the mutex for its whole
// life and hears later launches on the window, on the thread that claimed (the user-interface
// thread, whose message loop dispatches them). A later launch sends its arguments and working
// directory with WM_COPYDATA and waits at most `ack_limit` for the primary's answer, which comes
// back the same way to a message-only window of its own.
class WindowSingleInstance final : public SingleInstance {
public:
    // The longest launch message the primary reads; a longer one is refused unread.
    static constexpr std::size_t max_message_bytes = std::size_t{64} * 1024;

    WindowSingleInstance(std::string name, std::chrono::milliseconds ack_limit);
    ~WindowSingleInstance() override;
    WindowSingleInstance(const WindowSingleInstance&) = delete;
    WindowSingleInstance& operator=(const WindowSingleInstance&) = delete;

    Claim claim(const ForwardedLaunch& launch, SecondInstanceHandler on_second_instance) override;

private:
    struct Listener;

    Claim forward(const ForwardedLaunch& launch) const;

    std::string m_name;
    std::chrono::milliseconds m_ack_limit;
    KernelHandle m_mutex;
    std::unique_ptr<Listener> m_listener;
};

} // namespace voxlet::platform
