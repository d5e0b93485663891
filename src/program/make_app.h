#pragma once

#include "app/app.h"
#include "base/result.h"

#include <memory>

namespace voxlet::program {

// The application handle as the program composes it at start-up, with its one service client.
// Fails with the client's sentence when the client cannot be made (a development CA file that
// cannot be read), so the program refuses to start instead of running without a way to reach its
// service.
Result<std::unique_ptr<app::App>> make_app(platform::Platform platform,
                                           boost::asio::any_io_executor executor,
                                           boost::asio::any_io_executor blocking_executor,
                                           app::Timings timings, app::ServiceAddresses addresses);

} // namespace voxlet::program
