#pragma once

#include "app/app_config.h"
#include "app/timings.h"
#include "domain/desktop_paths.h"
#include "platform/platform.h"

#include <boost/asio/any_io_executor.hpp>

#include <memory>

namespace voxlet::api {
class ServiceClient;
}

namespace voxlet::app {

// The application handle: the platform facilities, the runtime's executors, the timing table, the
// service addresses and the service client. The program composes it with program::make_app, which
// makes the client first; each feature's state lives beside it in program::Application.
class App {
public:
    App(platform::Platform platform, boost::asio::any_io_executor executor,
        boost::asio::any_io_executor blocking_executor, Timings timings, ServiceAddresses addresses,
        std::shared_ptr<api::ServiceClient> service_client);

    platform::Platform& platform() { return m_platform; }
    platform::Shell& shell() { return m_platform.shell; }
    boost::asio::any_io_executor executor() const { return m_executor; }
    boost::asio::any_io_executor blocking_executor() const { return m_blocking_executor; }
    const Timings& timings() const { return m_timings; }
    const ServiceAddresses& addresses() const { return m_addresses; }
    // The one client for the service, shared by every task (see api::service_client).
    api::ServiceClient& service_client() { return *m_service_client; }

    // Commands are refused with "Voxlet is still starting." until the setup step begins (make_app
    // has loaded the settings by then); from then on they run. Both run on the user-interface
    // thread, as dispatch does.
    void mark_started() { m_started = true; }
    [[nodiscard]] bool started() const { return m_started; }

    // The ways of typing, the clipboard and the shortcut the desktop session offers.
    const domain::DesktopPaths& desktop_paths() const { return m_platform.desktop_paths; }

private:
    platform::Platform m_platform;
    boost::asio::any_io_executor m_executor;
    boost::asio::any_io_executor m_blocking_executor;
    Timings m_timings;
    ServiceAddresses m_addresses;
    std::shared_ptr<api::ServiceClient> m_service_client;
    bool m_started = false;
};

} // namespace voxlet::app
