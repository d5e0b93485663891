// A headless Voxlet for the tests that kill the program mid-dictation: the core with fake
// windows, the real service client, and synthetic audio. It prints every `dictation-state` as one
// JSON line.
//
//   voxlet_dictation_driver SETTINGS_FOLDER dictate   start a one-second dictation, then wait
//   voxlet_dictation_driver SETTINGS_FOLDER recover   try to start, then recover the pending result
//   voxlet_dictation_driver SETTINGS_FOLDER quit      start a dictation that records until stopped,
//                                                     quit as the program does when a line
//                                                     arrives on standard input, and end with
//                                                     status 0
#include "app/app.h"
#include "app/command_dispatcher.h"
#include "app/events.h"
#include "app/runtime.h"
#include "auth/credential.h"
#include "dictation/capture_source.h"
#include "platform/fake/fake_platform.h"
#include "program/commands.h"
#include "program/exit.h"
#include "program/lifecycle.h"
#include "program/make_app.h"
#include "service_sign_in.h"

#include <future>
#include <iostream>
#include <thread>

using namespace voxlet;
using nlohmann::json;

namespace {

Result<json> command(app::CommandDispatcher& dispatcher, std::string_view name) {
    std::promise<Result<json>> answer;
    auto future = answer.get_future();
    dispatcher.dispatch(name, json::object(),
                        [&answer](Result<json> reply) { answer.set_value(reply); });
    return future.get();
}

// Prints the snapshots published since the last call.
void print_new_snapshots(platform::FakeShell& shell, std::size_t& printed) {
    const auto events = shell.events_named(app::events::dictation_state);
    for (; printed < events.size(); ++printed) {
        std::cout << events[printed].payload.dump() << std::endl;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: voxlet_dictation_driver SETTINGS_FOLDER dictate|recover|quit\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string mode = argv[2];
    const auto addresses = app::service_addresses_from_environment().value();

    platform::FakePlatform platform{folder};
    // The sign-in is stored as the browser sign-in would have left it; the start-up restore uses
    // it.
    const auto session = testing::sign_in_at(addresses.api_base_url, addresses.extra_ca_file);
    platform.credentials.secrets[addresses.api_base_url] =
        auth::encode_credential(auth::Credential{session.client_id, session.refresh_token}).value();
    app::Runtime runtime;
    app::Timings timings;
    timings.result_deadline = std::chrono::seconds(20);
    dictation::SyntheticCaptureSource::Options audio;
    if (mode != "quit") {
        audio.stop_after_bytes = 16000;
    }
    auto made = program::make_app(platform.facilities(), runtime.executor(),
                                  runtime.blocking_executor(), timings, addresses,
                                  std::make_shared<dictation::SyntheticCaptureSource>(audio));
    if (!made) {
        std::cerr << made.error().text() << "\n";
        return 1;
    }
    program::Application& composed = **made;
    app::App& application = composed.app;
    if (auto ready = program::run_setup(composed, program::LaunchOptions{}); !ready) {
        std::cerr << ready.error().text() << "\n";
        return 1;
    }
    composed.settings.values.with(
        [](auto& settings) { settings.output = voxlet::settings::Output::Manual; });
    app::CommandDispatcher dispatcher(application, program::application_commands(composed));

    // Wait for the restore to bring the session back.
    for (int i = 0; i < 2000; ++i) {
        const auto state = platform.shell.events_named(app::events::account_state);
        if (!state.empty() && state.back().payload.value("connected", false)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::size_t printed = 0;
    if (mode == "quit") {
        const auto started = command(dispatcher, "start_dictation");
        std::cout << json{{"start", started ? json(nullptr) : json(started.error().text())}}.dump()
                  << std::endl;
        // The test picks the moment from what the service has seen.
        auto asked = std::async(std::launch::async, [] {
            std::string line;
            std::getline(std::cin, line);
        });
        while (asked.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
            print_new_snapshots(platform.shell, printed);
        }
        // The program's own way out: the quit request, then what follows the event loop.
        program::request_exit(composed);
        program::finish_exit(composed);
        runtime.shutdown();
        return 0;
    }
    if (mode == "dictate") {
        const auto started = command(dispatcher, "start_dictation");
        if (!started) {
            std::cout << json{{"start", started.error().text()}}.dump() << std::endl;
        }
        for (;;) {
            print_new_snapshots(platform.shell, printed);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    const auto started = command(dispatcher, "start_dictation");
    std::cout << json{{"start", started ? json(nullptr) : json(started.error().text())}}.dump()
              << std::endl;
    auto recovered =
        std::async(std::launch::async, [&] { return command(dispatcher, "recover_result"); });
    while (recovered.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        print_new_snapshots(platform.shell, printed);
    }
    print_new_snapshots(platform.shell, printed);
    const auto answer = recovered.get();
    std::cout << json{{"recover", answer ? json(nullptr) : json(answer.error().text())}}.dump()
              << std::endl;
    runtime.shutdown();
    return 0;
}
