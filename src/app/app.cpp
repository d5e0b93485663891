/*
 * Stores the parts the application is composed from; the executors and addresses are moved in, and
 * the class's accessors hand them out.
 */
#include "app/app.h"

namespace voxlet::app {

App::App(platform::Platform platform, boost::asio::any_io_executor executor,
         boost::asio::any_io_executor blocking_executor, Timings timings,
         ServiceAddresses addresses)
    : m_platform(platform), m_executor(std::move(executor)),
      m_blocking_executor(std::move(blocking_executor)), m_timings(timings),
      m_addresses(std::move(addresses)) {}

} // namespace voxlet::app
