#include "program/make_app.h"

#include "api/service_client.h"

namespace voxlet::program {

Result<std::unique_ptr<Application>> make_app(platform::Platform platform,
                                              boost::asio::any_io_executor executor,
                                              boost::asio::any_io_executor blocking_executor,
                                              app::Timings timings, app::ServiceAddresses addresses,
                                              std::shared_ptr<dictation::CaptureSource> capture) {
    auto client = api::ServiceClient::create(executor, addresses, timings.request_limit);
    if (!client) {
        return client.error();
    }
    if (!capture) {
        capture = std::make_shared<dictation::MicrophoneCaptureSource>(platform.audio);
    }
    return std::make_unique<Application>(app::App(platform, std::move(executor),
                                                  std::move(blocking_executor), timings,
                                                  std::move(addresses), std::move(*client)),
                                         std::move(capture));
}

} // namespace voxlet::program
