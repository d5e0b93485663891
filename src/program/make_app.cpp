#include "program/make_app.h"

#include "api/service_client.h"
#include "dictation/pending_result.h"
#include "settings/settings_state.h"

namespace voxlet::program {

namespace {

// What the program knows from disk and from the login registration before anything runs: the
// settings (defaults when the file is missing or broken, the file never rewritten), whether the
// program starts at login (never trusted from the file) and a dictation left pending.
void load_stored_state(Application& application, const std::filesystem::path& settings_file) {
    const auto registered = application.app.platform().autostart.is_registered();
    settings::load_settings_state(application.settings, settings_file, registered && *registered);
    dictation::recall_pending_dictation(application.dictation, settings_file.parent_path());
}

} // namespace

Result<std::unique_ptr<Application>> make_app(platform::Platform platform,
                                              boost::asio::any_io_executor executor,
                                              boost::asio::any_io_executor blocking_executor,
                                              app::Timings timings, app::ServiceAddresses addresses,
                                              std::shared_ptr<dictation::CaptureSource> capture) {
    auto client = api::ServiceClient::create(executor, addresses, timings.request_limit);
    if (!client) {
        return client.error();
    }
    auto settings_file = settings::settings_file_path(platform.paths);
    if (!settings_file) {
        return settings_file.error();
    }
    if (!capture) {
        capture = std::make_shared<dictation::MicrophoneCaptureSource>(platform.audio);
    }
    auto application = std::make_unique<Application>(app::App(platform, std::move(executor),
                                                              std::move(blocking_executor), timings,
                                                              std::move(addresses)),
                                                     std::move(*client), std::move(capture));
    load_stored_state(*application, *settings_file);
    return application;
}

} // namespace voxlet::program
