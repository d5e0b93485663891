#pragma once

#include "app/app_config.h"
#include "app/timings.h"
#include "domain/desktop_paths.h"
#include "platform/platform.h"

#include <boost/asio/any_io_executor.hpp>

namespace voxlet::app {

// The application handle: the platform facilities, the runtime's executors, the timing table and
// the service addresses. The program composes it with program::make_app; the service client and
// each feature's state live beside it in program::Application.
class App {
public:
    App(platform::Platform platform, boost::asio::any_io_executor executor,
        boost::asio::any_io_executor blocking_executor, Timings timings,
        ServiceAddresses addresses);

    platform::Platform& platform() { return m_platform; }
    platform::Shell& shell() { return m_platform.shell; }
    boost::asio::any_io_executor executor() const { return m_executor; }
    boost::asio::any_io_executor blocking_executor() const { return m_blocking_executor; }
    const Timings& timings() const { return m_timings; }
    const ServiceAddresses& addresses() const { return m_addresses; }

    // The ways of typing, the clipboard and the shortcut the desktop session offers.
    const domain::DesktopPaths& desktop_paths() const { return m_platform.desktop_paths; }
    // The operating system the program runs on, as the service and the page are told it.
    std::string_view os() const { return m_platform.os; }

private:
    platform::Platform m_platform;
    boost::asio::any_io_executor m_executor;
    boost::asio::any_io_executor m_blocking_executor;
    Timings m_timings;
    ServiceAddresses m_addresses;
};

} // namespace voxlet::app
