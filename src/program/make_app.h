#pragma once

#include "base/result.h"
#include "program/application.h"

#include <memory>

namespace voxlet::program {

// The application as the program composes it at start-up, after the windows exist: its one service
// client, each feature's state with the stored settings, the start-at-login state and a pending
// dictation id loaded, and `capture` as the dictations' audio (the microphone when none is given).
// Fails with the client's sentence when the client cannot be made (a development CA file that
// cannot be read), so the program refuses to start instead of running without a way to reach its
// service, and with "Could not find the settings folder." when there is none; either ends start-up.
Result<std::unique_ptr<Application>>
make_app(platform::Platform platform, boost::asio::any_io_executor executor,
         boost::asio::any_io_executor blocking_executor, app::Timings timings,
         app::ServiceAddresses addresses, std::shared_ptr<dictation::CaptureSource> capture = {});

} // namespace voxlet::program
