// The application as a KDE Plasma session composes it, on a real headless Plasma session: the
// shortcut through KDE's GlobalShortcuts portal, typing through its RemoteDesktop portal (the
// clipboard lent through data control), signed in at the local service with synthetic audio.
// The test holds the keys as a person does and reads the text back from a native window.
#include "app/app.h"
#include "app/events.h"
#include "app/runtime.h"
#include "dictation/capture_source.h"
#include "dictation/stop_active_dictation.h"
#include "kde_session.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/clipboard_paste_wayland.h"
#include "platform/linux/global_shortcuts_portal.h"
#include "platform/linux/keyboard_portal.h"
#include "program/make_app.h"
#include "program/shortcut_control.h"
#include "service_sign_in.h"
#include "shared_local_service.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace voxlet::testing {
namespace {

using nlohmann::json;

// The fixture builds the whole application anew for each test, so settings, session and shortcut
// state do not carry over. What the tests do share is the local service, which main starts once
// for the process.
class KdeDictation : public ::testing::Test {
protected:
    // Each step unwraps its result at once, so a session without Wayland or a portal fails here
    // and not halfway through a dictation. The portal connection comes first because the shortcuts
    // and the keyboard are both made on it.
    KdeDictation() {
        service().reset();
        wayland = platform::WaylandConnection::create().value();
        connection = PortalConnection::create().value();
        shortcuts = platform::PortalGlobalShortcuts::create(*connection).value();
        keyboard = platform::PortalKeyboard::create(
                       *connection, folder.path() / "token", {},
                       platform::WaylandPasteClipboard::create(*wayland).value())
                       .value();
        // Only the shortcut and the keyboard are real; the other platform parts are fakes. The
        // desktop paths are stated here, not detected, and must match the objects passed in: the
        // data control path goes with the paste clipboard given to the keyboard above.
        composed =
            program::make_app(
                platform::Platform{fakes.shell, fakes.tray, fakes.paths, fakes.autostart,
                                   fakes.opener, *shortcuts, fakes.credentials, fakes.clipboard,
                                   *keyboard, fakes.audio, fakes.notifier,
                                   domain::DesktopPaths{
                                       .wayland = true,
                                       .typing = domain::TypingPath::RemoteDesktopPortal,
                                       .clipboard = domain::ClipboardPath::DataControl,
                                       .shortcut = domain::ShortcutPath::GlobalShortcutsPortal,
                                       .focus = domain::FocusRule::CurrentFocus,
                                   },
                                   "linux"},
                runtime.executor(), runtime.blocking_executor(), app::Timings{},
                app::ServiceAddresses{service().base_url(), service().base_url(),
                                      service().ca_file()})
                .value();
        // The session and the audio source are put straight into the finished application, so this
        // must follow make_app. No sign-in window or microphone takes part.
        composed->account.session = sign_in_at(service().base_url(), service().ca_file());
        composed->capture_source = std::make_shared<dictation::SyntheticCaptureSource>();
        fakes.shell.set_window(app::main_window, platform::FakeShell::Window{.title = "Voxlet"});
    }
    // The order matters. The shortcut goes first so that no further press starts a dictation, then
    // a dictation left by a failed assertion is cancelled and given time to end. The runtime stops
    // before the application is destroyed, because its tasks may still use it.
    ~KdeDictation() override {
        (void)shortcuts->unregister_all();
        dictation::stop_active_dictation(composed->dictation, dictation::StopKind::Cancel);
        eventually([this] { return !running(); });
        runtime.shutdown();
        composed.reset();
    }
    bool running() { return composed->dictation.active.get() != nullptr; }
    json shortcut_state() { return voxlet::shortcuts::to_json(composed->shortcuts.status.get()); }

    // Members are built in this order: the folder must exist before the fakes take a path inside
    // it. Destruction runs backwards, so the keyboard and the shortcuts go before the connection
    // they were made on.
    TempFolder folder;
    platform::FakePlatform fakes{folder.path() / "settings"};
    std::unique_ptr<platform::WaylandConnection> wayland;
    std::unique_ptr<PortalConnection> connection;
    std::unique_ptr<platform::PortalGlobalShortcuts> shortcuts;
    std::unique_ptr<platform::PortalKeyboard> keyboard;
    std::unique_ptr<program::Application> composed;
    app::Runtime runtime{2, 1};
};

TEST_F(KdeDictation, HoldingTheShortcutDictatesIntoTheFocusedWindow) {
    // The text goes to whichever window has the focus, so the target must report its focus before
    // any key is pressed.
    TextTarget target;
    ASSERT_TRUE(target.focused());
    PhysicalKeys keys;
    ASSERT_TRUE(keys.ready());
    ASSERT_TRUE(program::apply_current_shortcut(*composed));
    // Applying the shortcut does not mean that it is bound yet; the status turns available later,
    // so the test polls before pressing.
    ASSERT_TRUE(eventually([this] { return shortcut_state()["available"] == true; }));
    EXPECT_EQ(shortcut_state()["description"], "Ctrl+Alt+Space");

    // The modifiers go down before Space, so the combination is complete only with the last key.
    // Each key waits for the portal's answer, which keeps the events in order.
    keys.press({KEY_LEFTCTRL, KEY_LEFTALT, KEY_SPACE});
    ASSERT_TRUE(eventually([this] { return running(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200)); // the person speaks
    keys.release({KEY_SPACE, KEY_LEFTALT, KEY_LEFTCTRL});
    ASSERT_TRUE(eventually([this] { return !running(); }));

    const auto result = fakes.shell.events_named(app::events::dictation_state).back().payload;
    // A failed dictation also ends running, so the phase is asserted before the fields that a
    // success carries are read.
    ASSERT_EQ(result["phase"], "success") << result.dump();
    EXPECT_EQ(result["delivery"]["inserted"], true) << result.dump();
    const auto text = result["text"].get<std::string>();
    ASSERT_FALSE(text.empty());
    // The delivery field is the application's own account; the window's text is the independent
    // proof.
    EXPECT_EQ(target.text_when(text), text);
}

TEST_F(KdeDictation, InToggleModeOnePressStartsAndTheNextStops) {
    TextTarget target;
    ASSERT_TRUE(target.focused());
    PhysicalKeys keys;
    ASSERT_TRUE(keys.ready());
    composed->settings.values.with([](auto& s) { s.mode = settings::Mode::Toggle; });
    ASSERT_TRUE(program::apply_current_shortcut(*composed));
    ASSERT_TRUE(eventually([this] { return shortcut_state()["available"] == true; }));

    // The keys are down and up again before the test looks for a running dictation, so one that
    // starts and stays can only come from toggle mode.
    keys.press({KEY_LEFTCTRL, KEY_LEFTALT, KEY_SPACE});
    keys.release({KEY_SPACE, KEY_LEFTALT, KEY_LEFTCTRL});
    ASSERT_TRUE(eventually([this] { return running(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_TRUE(running()) << "the release does not stop a toggled dictation";
    keys.press({KEY_LEFTCTRL, KEY_LEFTALT, KEY_SPACE});
    keys.release({KEY_SPACE, KEY_LEFTALT, KEY_LEFTCTRL});
    ASSERT_TRUE(eventually([this] { return !running(); }));
    const auto result = fakes.shell.events_named(app::events::dictation_state).back().payload;
    ASSERT_EQ(result["phase"], "success") << result.dump();
    const auto text = result["text"].get<std::string>();
    EXPECT_EQ(target.text_when(text), text);
}

} // namespace
} // namespace voxlet::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The service must be shared before the tests run, since the fixture's constructor already
    // uses it.
    voxlet::testing::share_local_service("digest");
    return RUN_ALL_TESTS();
}
