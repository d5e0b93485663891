// Whole dictations of the program composed as on Windows, without its web view: every Windows
// facility the program makes (Credential Manager, WASAPI, SendInput, the hot key, the tray), the
// shell in memory, the local service over TLS. Runs under with-pulseaudio, whose test microphone
// speaks, and with-local-service, whose transcriber answers `transcript`.
#include "app/app.h"
#include "app/command_dispatcher.h"
#include "app/events.h"
#include "app/runtime.h"
#include "auth/credential.h"
#include "auth/login_listener.h"
#include "dictation/capture_source.h"
#include "edit_window.h"
#include "platform/fake/fake_shell.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_facilities.h"
#include "program/commands.h"
#include "program/exit.h"
#include "program/lifecycle.h"
#include "program/make_app.h"
#include "service_sign_in.h"
#include "shared_local_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <winsock2.h>

namespace voxlet::platform {
namespace {

using boost::beast::http::verb;
using nlohmann::json;
using testing::service;

const std::string transcript = "Gr\xc3\xbc\xc3\x9f"
                               "e aus Windows: 5 \xe2\x82\xac f\xc3\xbcr \xf0\x9f\x8d\xb0";

json service_dictations() {
    return service().control(verb::get, "/control/dictations");
}

// The audio the service has received for the first dictation, 0 before there is one.
std::int64_t received_audio_bytes() {
    const auto dictations = service_dictations();
    return dictations.empty() ? 0 : dictations[0]["audio"]["bytes"].get<std::int64_t>();
}

bool running_under_wine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

class WindowsDictation : public ::testing::Test {
protected:
    WindowsDictation() {
        service().reset();
        facilities = windows_facilities(LoadIconW(nullptr, IDI_APPLICATION)).value();
        // Each run starts without settings or a pending result of an earlier one.
        std::error_code ignored;
        std::filesystem::remove_all(facilities->paths.settings_folder().value(), ignored);
        // The sign-in as a browser sign-in leaves it: in the Credential Manager.
        const auto session = testing::sign_in_at(service().base_url(), service().ca_file());
        const auto secret =
            auth::encode_credential(auth::Credential{session.client_id, session.refresh_token});
        EXPECT_TRUE(facilities->credentials.write(service().base_url(), secret.value()));

        composed =
            program::make_app(facilities->platform(shell), runtime.executor(),
                              runtime.blocking_executor(), app::Timings{},
                              app::ServiceAddresses{service().base_url(), service().base_url(),
                                                    service().ca_file()})
                .value();
        app = &composed->app;
        dispatcher = std::make_unique<app::CommandDispatcher>(
            *app, program::application_commands(*composed));
        auth::set_connection_owners(&facilities->connection_owners);
        started = program::run_setup(*composed, program::LaunchOptions{});
        service().control(verb::post, "/control/clear");
    }

    ~WindowsDictation() override {
        auth::set_connection_owners(nullptr);
        if (!ended) {
            end_as_the_program_does();
        }
        dispatcher.reset();
        app = nullptr;
        composed.reset();
        (void)facilities->credentials.remove(service().base_url());
    }

    // What the program does once its event loop has ended.
    void end_as_the_program_does() {
        ended = true;
        (void)facilities->shortcuts.unregister_all();
        program::finish_exit(*composed);
        runtime.shutdown();
    }

    void command(std::string_view name) {
        std::optional<Result<json>> answer;
        std::mutex lock;
        dispatcher->dispatch(name, json::object(), [&](Result<json> reply) {
            const std::lock_guard held(lock);
            answer = std::move(reply);
        });
        ASSERT_TRUE(pump_until([&] {
            const std::lock_guard held(lock);
            return answer.has_value();
        })) << name
            << " was not answered";
        ASSERT_TRUE(answer->has_value()) << name << ": " << answer->error().text();
    }

    // Runs the test thread's windows and the shell's user-interface tasks until `done`.
    bool pump_until(const std::function<bool()>& done) {
        return EditWindow::pump_until([&] {
            shell.run_ui();
            return done();
        });
    }

    bool signed_in() {
        const auto states = shell.events_named(app::events::account_state);
        return !states.empty() && states.back().payload.value("connected", false);
    }

    std::string last_phase() {
        const auto snapshots = shell.events_named(app::events::dictation_state);
        return snapshots.empty() ? "" : snapshots.back().payload.value("phase", "");
    }

    FakeShell shell;
    std::unique_ptr<WindowsFacilities> facilities;
    std::unique_ptr<program::Application> composed;
    app::App* app = nullptr;
    std::unique_ptr<app::CommandDispatcher> dispatcher;
    Status started;
    bool ended = false;
    // Declared last so it ends first: its threads stop while everything they use still exists.
    app::Runtime runtime;
};

TEST_F(WindowsDictation, SpokenAudioBecomesTextTypedIntoTheForegroundWindow) {
    ASSERT_TRUE(started) << started.error().text();
    // The state names Windows' own ways of typing, the clipboard and the shortcut.
    EXPECT_EQ(domain::to_json(app->desktop_paths()), (json{{"wayland", false},
                                                           {"typing", "send_input"},
                                                           {"clipboard", "win32"},
                                                           {"shortcut", "hot_key"},
                                                           {"focus", "same_window"}}));
    ASSERT_TRUE(pump_until([&] { return signed_in(); }))
        << "the sign-in kept in the Credential Manager did not come back";
    composed->settings.values.with(
        [](auto& settings) { settings.output = voxlet::settings::Output::Insert; });
    // The user works in a window of another program, not in Voxlet's own (an in-memory one).
    EditWindow target;
    ASSERT_TRUE(target.in_front(facilities->keyboard));
    auto main_window = shell.window(app::main_window);
    main_window.focused = false;
    shell.set_window(app::main_window, main_window);

    command("start_dictation");
    // A second of speech from the test microphone through WASAPI, streamed to the service.
    ASSERT_TRUE(pump_until([] { return received_audio_bytes() >= 32000; }))
        << service_dictations().dump();
    command("stop_dictation");

    const auto expected = to_wide(transcript).value();
    EXPECT_TRUE(pump_until([&] { return target.text() == expected; }))
        << to_utf8(target.text()).value_or("?") << " / " << last_phase();
    ASSERT_TRUE(pump_until([&] { return !composed->dictation.active.get(); }));
    const auto snapshot = shell.events_named(app::events::dictation_state).back().payload;
    EXPECT_EQ(snapshot["phase"], "success") << snapshot.dump();
    EXPECT_EQ(snapshot["text"], transcript);
    EXPECT_EQ(snapshot["delivery"]["inserted"], true) << snapshot.dump();
    const auto record = service_dictations()[0];
    EXPECT_EQ(record["state"], "complete") << record.dump();
    EXPECT_EQ(record["audio"]["finish_received"], true);

    // The service hears of a Windows client, in the dictation and in its usage events.
    const json client{{"os", "windows"}, {"arch", "x86_64"}, {"version", "0.1.3"}};
    const auto created = service().requests_to("/desktop/dictations", "POST");
    ASSERT_EQ(created.size(), 1U);
    EXPECT_EQ(created[0]["body"]["client"], client) << created[0].dump();
    ASSERT_TRUE(
        pump_until([] { return service().requests_to("/desktop/events", "POST").size() >= 2; }));
    for (const auto& event : service().requests_to("/desktop/events", "POST")) {
        EXPECT_EQ(event["body"]["client"], client) << event.dump();
    }
}

TEST_F(WindowsDictation, QuittingWhileRecordingCancelsOnTheServiceAndEndsCleanly) {
    ASSERT_TRUE(started) << started.error().text();
    ASSERT_TRUE(pump_until([&] { return signed_in(); }));
    command("start_dictation");
    ASSERT_TRUE(pump_until([] { return received_audio_bytes() > 0; }))
        << service_dictations().dump();

    // The tray's Quit: the request, then what the program does after its event loop. A capture
    // thread left running or a use after the end shows as a hang or a crash here.
    program::request_exit(*composed);
    EXPECT_EQ(shell.exit_status(), 0);
    end_as_the_program_does();

    const auto dictations = service_dictations();
    ASSERT_EQ(dictations.size(), 1U) << dictations.dump();
    EXPECT_EQ(dictations[0]["deleted"], true) << dictations.dump();
    EXPECT_FALSE(std::filesystem::exists(facilities->paths.settings_folder().value() /
                                         "pending-result.json"));
}

// Wine 8 names no owner for any socket, so the sign-in listener's same-user check, as the program
// sets it up, refuses even this process's own connection: under Wine a browser sign-in cannot
// finish. It fails closed; Windows names the owner and the check passes.
TEST_F(WindowsDictation, TheSignInListenerServesOnlyConnectionsWhoseOwnerWindowsNames) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor listener(io, {boost::asio::ip::address_v4::loopback(), 0});
    boost::asio::ip::tcp::socket browser(io);
    browser.connect(listener.local_endpoint());
    const auto accepted = listener.accept();
    EXPECT_EQ(auth::same_user_peers()(accepted), !running_under_wine());
}

} // namespace
} // namespace voxlet::platform

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    voxlet::testing::share_local_service("fixed:" + voxlet::platform::transcript);
    return RUN_ALL_TESTS();
}
