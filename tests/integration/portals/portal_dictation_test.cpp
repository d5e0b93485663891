#include "app/app.h"
#include "app/command_dispatcher.h"
#include "app/events.h"
#include "app/runtime.h"
#include "dictation/capture_source.h"
#include "dictation/snapshot.h"
#include "dictation/stop_active_dictation.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/global_shortcuts_portal.h"
#include "platform/linux/keyboard_portal.h"
#include "platform/linux/layout_keys.h"
#include "platform/linux/x11_keys.h"
#include "program/commands.h"
#include "program/make_app.h"
#include "program/shortcut_control.h"
#include "service_sign_in.h"
#include "shared_local_service.h"
#include "standin_portal.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

namespace voxlet::testing {

namespace {

using nlohmann::json;

// The application as a GNOME or KDE session composes it: the shortcut and the typing go through
// the desktop portal (the stand-in on the test's bus), signed in at the local service, with
// synthetic audio; the rest are fakes.
class PortalDictation : public ::testing::Test {
protected:
    PortalDictation() {
        service().reset();
        connection = platform::PortalConnection::create().value();
        shortcuts = platform::PortalGlobalShortcuts::create(*connection).value();
        // No clipboard is handed over for pasting, and the first test expects the text as single
        // key events. The token lies in the test's own folder, so no test finds one left by
        // another.
        keyboard = platform::PortalKeyboard::create(*connection, folder.path() / "token").value();
        composed =
            program::make_app(
                platform::Platform{fakes.shell, fakes.tray, fakes.paths, fakes.autostart,
                                   fakes.opener, *shortcuts, fakes.credentials, fakes.clipboard,
                                   *keyboard, fakes.audio, fakes.notifier,
                                   domain::DesktopPaths{
                                       .wayland = true,
                                       .typing = domain::TypingPath::RemoteDesktopPortal,
                                       .clipboard = domain::ClipboardPath::X11Selection,
                                       .shortcut = domain::ShortcutPath::GlobalShortcutsPortal,
                                       .focus = domain::FocusRule::CurrentFocus,
                                   },
                                   "linux"},
                runtime.executor(), runtime.blocking_executor(), timings(),
                app::ServiceAddresses{service().base_url(), service().base_url(),
                                      service().ca_file()})
                .value();
        // Borrowed from `composed`, so it is valid only as long as that object lives.
        app = &composed->app;
        composed->account.session = sign_in_at(service().base_url(), service().ca_file());
        composed->capture_source = std::make_shared<dictation::SyntheticCaptureSource>();
        // The main window is hidden, as usual, so the text goes to another program.
        fakes.shell.set_window(app::main_window, platform::FakeShell::Window{.title = "Voxlet"});
    }
    // Teardown goes from the outside in: no new presses, then no running dictation, then no
    // runtime tasks, and only then the application they work on. The cancel matters when an
    // assertion ended the test in the middle of a dictation.
    ~PortalDictation() override {
        (void)shortcuts->unregister_all();
        dictation::stop_active_dictation(composed->dictation, dictation::StopKind::Cancel);
        within_deadline([this] { return !running(); });
        runtime.shutdown();
        app = nullptr;
        composed.reset();
    }

    // Sets a five second limit for the result and hides the overlay after 100 ms; the other
    // timings keep their defaults.
    static app::Timings timings() {
        app::Timings t;
        t.result_deadline = std::chrono::seconds(5);
        t.overlay_hide = std::chrono::milliseconds(100);
        return t;
    }
    bool running() { return composed->dictation.active.get() != nullptr; }
    // Needs at least one published dictation state, as back() on an empty list is undefined. The
    // tests call it only after a dictation has run.
    json last_published() {
        return fakes.shell.events_named(app::events::dictation_state).back().payload;
    }
    // False while the binding is still pending as well as after a refusal, so a test that expects
    // a refusal must first wait for its message.
    bool bound() {
        return voxlet::shortcuts::to_json(composed->shortcuts.status.get())["available"] == true;
    }

    TempFolder folder;
    // Declared before the connection, so it is built earlier and destroyed later than everything
    // that talks to it.
    StandInPortal portal;
    platform::FakePlatform fakes{folder.path() / "settings"};
    std::unique_ptr<platform::PortalConnection> connection;
    std::unique_ptr<platform::PortalGlobalShortcuts> shortcuts;
    std::unique_ptr<platform::PortalKeyboard> keyboard;
    std::unique_ptr<program::Application> composed;
    app::App* app = nullptr;
    app::Runtime runtime{2, 1};
};

TEST_F(PortalDictation, HoldingTheDesktopsShortcutDictatesAndTypesThroughThePortal) {
    ASSERT_TRUE(program::apply_current_shortcut(*composed));
    ASSERT_TRUE(within_deadline([this] { return bound(); }));
    // The description is the portal's own wording for the keys, not one the application made up.
    EXPECT_EQ(
        voxlet::shortcuts::to_json(composed->shortcuts.status.get()),
        (json{{"available", true}, {"description", "Stand-in CTRL+ALT+space"}, {"wayland", true}}));
    // The consent to type was asked at start-up, not when the text is ready.
    EXPECT_TRUE(portal.saw([](const json& seen) { return seen["consent_asked"] == 1; }));

    portal.press("dictation");
    ASSERT_TRUE(within_deadline([this] { return running(); }));
    // The person holds the key while speaking.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // Still running after the hold, so it is the release below that ends the dictation.
    EXPECT_TRUE(running());
    portal.release("dictation");
    ASSERT_TRUE(within_deadline([this] { return !running(); }));

    const auto result = last_published();
    ASSERT_EQ(result["phase"], "success") << result.dump();
    EXPECT_EQ(result["delivery"]["inserted"], true) << result.dump();
    // The text's keys in the US layout (no desktop names another here), after the Shift that
    // opens a session.
    const auto characters = platform::x11::characters_to_type(result["text"].get<std::string>());
    ASSERT_TRUE(characters);
    const auto layout = platform::LayoutKeys::create({});
    ASSERT_TRUE(layout);
    constexpr int shift = 42;
    // Each entry is a key code and a state, 1 for down and 0 for up. A capital H would add [42,1],
    // [35,1], [35,0], [42,0].
    json keys = json::array({{shift, 1}, {shift, 0}});
    for (const char32_t character : *characters) {
        const auto stroke = layout->keys_of(character);
        // A character without a key in this layout stops the test here, before its missing stroke
        // is read.
        ASSERT_TRUE(stroke);
        for (const auto modifier : stroke->modifiers) {
            keys.push_back({modifier, 1});
        }
        keys.push_back({stroke->key, 1});
        keys.push_back({stroke->key, 0});
        // Modifiers come up in the order they went down, not in reverse. The comparison below is
        // exact, so a change of that order in the keyboard fails this test.
        for (const auto modifier : stroke->modifiers) {
            keys.push_back({modifier, 0});
        }
    }
    // Compares the whole record, so a missing, extra or misplaced event fails too.
    EXPECT_EQ(portal.record()["keys"], keys);
}

TEST_F(PortalDictation, ToggleStartsOnOnePressAndStopsOnTheNext) {
    composed->settings.values.with([](auto& s) { s.mode = settings::Mode::Toggle; });
    ASSERT_TRUE(program::apply_current_shortcut(*composed));
    ASSERT_TRUE(within_deadline([this] { return bound(); }));
    // Press and release both come before the check, so a dictation found running has outlived its
    // release.
    portal.press("dictation");
    portal.release("dictation");
    ASSERT_TRUE(within_deadline([this] { return running(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_TRUE(running()) << "the release does not stop a toggled dictation";
    // No release follows: the second press alone must stop the dictation.
    portal.press("dictation");
    ASSERT_TRUE(within_deadline([this] { return !running(); }));
    EXPECT_EQ(last_published()["phase"], "success");
}

TEST_F(PortalDictation, ARefusedShortcutSaysWhyAndStartsNothing) {
    // Queued before the shortcut is applied, because applying it is what sends the bind request.
    portal.answer_next("BindShortcuts", 1);
    // This succeeds even though the desktop will refuse; the refusal arrives later and shows only
    // in the status.
    ASSERT_TRUE(program::apply_current_shortcut(*composed));
    ASSERT_TRUE(within_deadline([this] {
        return voxlet::shortcuts::to_json(composed->shortcuts.status.get())["description"] ==
               "The shortcut was not allowed in the desktop's dialog.";
    }));
    EXPECT_FALSE(bound());
    // The last event sent to the windows must equal the stored status, so that both tell the
    // person the same reason.
    EXPECT_EQ(fakes.shell.events_named(app::events::shortcut_state).back().payload,
              voxlet::shortcuts::to_json(composed->shortcuts.status.get()));
}

} // namespace

} // namespace voxlet::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Must come before the tests run, because each fixture resets the shared service and signs in
    // there.
    voxlet::testing::share_local_service("digest");
    return RUN_ALL_TESTS();
}
