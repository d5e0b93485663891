// The application as the program composes it on a real headless GNOME 43 session: the ways the
// session offers chosen as at start-up (typing through GNOME's RemoteDesktop portal, no shortcut
// portal), signed in at the local service with synthetic audio. The person runs `voxlet --toggle`
// from GNOME's custom shortcut, and the test reads the text back from a native window.
#include "app/command_dispatcher.h"
#include "app/events.h"
#include "app/runtime.h"
#include "dictation/capture_source.h"
#include "dictation/stop_active_dictation.h"
#include "gnome_session.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/desktop_facilities.h"
#include "platform/linux/global_shortcuts_bindings.h"
#include "program/command_line_control.h"
#include "program/commands.h"
#include "program/make_app.h"
#include "program/shortcut_control.h"
#include "service_sign_in.h"
#include "shared_local_service.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace voxlet::testing {
namespace {

using nlohmann::json;

class GnomeDictation : public ::testing::Test {
protected:
    GnomeDictation() {
        service().reset();
        auto consent = answer_consent("allow");
        facilities = platform::desktop_facilities(nullptr);
        EXPECT_EQ(consent.get(), 0) << "the consent dialog was answered";
        // The session has no X server, so the clipboard is the fakes'; typing and the shortcut
        // are the session's.
        composed = program::make_app(
                       platform::Platform{fakes.shell, fakes.tray, fakes.paths, fakes.autostart,
                                          fakes.opener, *facilities.shortcuts, fakes.credentials,
                                          fakes.clipboard, *facilities.keyboard, fakes.audio,
                                          fakes.notifier, facilities.paths, "linux"},
                       runtime.executor(), runtime.blocking_executor(), app::Timings{},
                       app::ServiceAddresses{service().base_url(), service().base_url(),
                                             service().ca_file()})
                       .value();
        dispatcher = std::make_unique<app::CommandDispatcher>(
            composed->app, program::application_commands(*composed));
        composed->account.session = sign_in_at(service().base_url(), service().ca_file());
        composed->capture_source = std::make_shared<dictation::SyntheticCaptureSource>();
        fakes.shell.set_window(app::main_window, platform::FakeShell::Window{.title = "Voxlet"});
    }
    ~GnomeDictation() override {
        dictation::stop_active_dictation(composed->dictation, dictation::StopKind::Cancel);
        eventually([this] { return !running(); });
        runtime.shutdown();
        dispatcher.reset();
        composed.reset();
    }
    bool running() { return composed->dictation.active.get() != nullptr; }
    json state() {
        std::promise<Result<json>> answer;
        dispatcher->dispatch("get_state", json::object(),
                             [&answer](Result<json> r) { answer.set_value(std::move(r)); });
        auto future = answer.get_future();
        EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        auto view = future.get();
        EXPECT_TRUE(view);
        return view ? *view : json();
    }

    TempFolder folder;
    platform::FakePlatform fakes{folder.path() / "settings"};
    platform::DesktopFacilities facilities;
    std::unique_ptr<program::Application> composed;
    std::unique_ptr<app::CommandDispatcher> dispatcher;
    app::Runtime runtime{2, 1};
};

TEST_F(GnomeDictation, TheCustomShortcutsCommandDictatesIntoTheFocusedWindow) {
    // The start-up's shortcut step: GNOME 43 binds no shortcut for apps, which the state says.
    ASSERT_TRUE(program::apply_current_shortcut(*composed));
    const auto view = state();
    EXPECT_EQ(view["desktop"], (json{{"wayland", true},
                                     {"typing", "remote_desktop"},
                                     {"clipboard", "x11"},
                                     {"shortcut", "gnome_custom_shortcut"},
                                     {"focus", "current_focus"}}));
    EXPECT_EQ(view["shortcut"], (json{{"available", false},
                                      {"description", platform::no_shortcut_portal_gnome},
                                      {"wayland", true}}));

    TextTarget target;
    ASSERT_TRUE(target.focused());
    // One press of the custom shortcut starts, the next stops.
    ASSERT_TRUE(program::run_control_command(*composed, program::ControlCommand::Toggle));
    ASSERT_TRUE(eventually([this] { return running(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200)); // the person speaks
    ASSERT_TRUE(program::run_control_command(*composed, program::ControlCommand::Toggle));
    ASSERT_TRUE(eventually([this] { return !running(); }, std::chrono::seconds(20)));

    const auto result = fakes.shell.events_named(app::events::dictation_state).back().payload;
    ASSERT_EQ(result["phase"], "success") << result.dump();
    EXPECT_EQ(result["delivery"]["inserted"], true) << result.dump();
    const auto text = result["text"].get<std::string>();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(target.text_when(text), text);
    screenshot("gnome-dictation");
}

} // namespace
} // namespace voxlet::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    voxlet::testing::share_local_service("digest");
    return RUN_ALL_TESTS();
}
