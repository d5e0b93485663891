#include "app/app.h"
#include "app/command_dispatcher.h"
#include "app/events.h"
#include "app/runtime.h"
#include "dictation/capture_source.h"
#include "dictation/snapshot.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/global_shortcuts_x11.h"
#include "program/commands.h"
#include "program/make_app.h"
#include "program/save_settings.h"
#include "program/shortcut_control.h"
#include "service_sign_in.h"
#include "shared_local_service.h"
#include "x11_session.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef Status

namespace voxlet::testing {

namespace {

using nlohmann::json;

// Another X client, as a second program on the desktop would be.
class OtherClient {
public:
    OtherClient() : m_display(XOpenDisplay(nullptr)) {}
    ~OtherClient() { XCloseDisplay(m_display); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    // Takes Control+Alt+`key` for itself, as another program's shortcut.
    void grab(KeySym key) {
        XGrabKey(m_display, XKeysymToKeycode(m_display, key), ControlMask | Mod1Mask,
                 DefaultRootWindow(m_display), True, GrabModeAsync, GrabModeAsync);
        XSync(m_display, False);
    }
    void set_num_lock(bool on) {
        const unsigned mask = XkbKeysymToModifiers(m_display, XK_Num_Lock);
        XkbLockModifiers(m_display, XkbUseCoreKbd, mask, on ? mask : 0);
        XSync(m_display, False);
    }

private:
    Display* m_display;
};

void keys(const std::string& action) {
    ASSERT_EQ(std::system(("xdotool " + action).c_str()), 0) << action;
}

// The real X11 shortcut in an application signed in at the local service, with synthetic audio;
// the results go to a fake clipboard.
class GlobalShortcut : public ::testing::Test {
protected:
    GlobalShortcut() {
        service().reset();
        app = program::make_app(platform::Platform{fakes.shell, fakes.tray, fakes.paths,
                                                   fakes.autostart, fakes.opener, shortcuts,
                                                   fakes.credentials, fakes.clipboard,
                                                   fakes.keyboard, fakes.audio, fakes.notifier},
                                runtime.executor(), runtime.blocking_executor(), timings(),
                                app::ServiceAddresses{service().base_url(), service().base_url(),
                                                      service().ca_file()})
                  .value();
        app->set_settings_path(folder / "preferences.json");
        settings::Settings initial;
        initial.output = settings::Output::Clipboard;
        app->register_state(std::make_unique<app::AppState>(app->executor(), initial));
        app->state().session = sign_in_at(service().base_url(), service().ca_file());
        app->set_capture_source(std::make_shared<dictation::SyntheticCaptureSource>());
        dispatcher =
            std::make_unique<app::CommandDispatcher>(*app, program::application_commands());
        service().control(boost::beast::http::verb::post, "/control/clear");
    }
    ~GlobalShortcut() override {
        (void)shortcuts.unregister_all();
        dictation::stop_active_dictation(*app, dictation::StopKind::Cancel);
        eventually([this] { return !app->state().active_dictation.get(); });
        runtime.shutdown();
        // Before the runtime whose sockets its service client holds.
        dispatcher.reset();
        app.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static app::Timings timings() {
        app::Timings t;
        t.result_deadline = std::chrono::seconds(5);
        t.overlay_hide = std::chrono::milliseconds(100);
        return t;
    }
    void set_mode(settings::Mode mode) {
        app->state().settings.with([&](auto& s) { s.mode = mode; });
    }
    void call(std::string_view name, const json& args) {
        std::promise<Result<json>> answer;
        auto future = answer.get_future();
        dispatcher->dispatch(name, args, [&answer](Result<json> r) { answer.set_value(r); });
        ASSERT_TRUE(future.get());
    }
    bool running() { return app->state().active_dictation.get() != nullptr; }
    std::size_t dictations() {
        return service().control(boost::beast::http::verb::get, "/control/dictations").size();
    }
    std::size_t published(std::string_view phase) {
        std::size_t n = 0;
        for (const auto& e : fakes.shell.events_named(app::events::dictation_state)) {
            n += e.payload["phase"] == phase ? 1 : 0;
        }
        return n;
    }
    // Waits until the dictation has ended; true when it delivered a result.
    bool ends_with_success() {
        EXPECT_TRUE(eventually([this] { return !running(); }, std::chrono::seconds(20)));
        const auto last = fakes.shell.events_named(app::events::dictation_state).back().payload;
        EXPECT_EQ(last["phase"], "success") << last.dump();
        return last["phase"] == "success";
    }

    std::filesystem::path folder = [] {
        char pattern[] = "/tmp/voxlet-shortcut-settings.XXXXXX";
        return std::filesystem::path(mkdtemp(pattern));
    }();
    platform::FakePlatform fakes{folder};
    platform::X11GlobalShortcuts shortcuts;
    OtherClient other;
    std::unique_ptr<app::App> app;
    std::unique_ptr<app::CommandDispatcher> dispatcher;
    app::Runtime runtime{2, 1};
};

TEST_F(GlobalShortcut, HoldRecordsWhileTheCombinationIsHeldWhateverNumLock) {
    ASSERT_TRUE(program::apply_current_shortcut(*app));
    EXPECT_EQ(
        app->state().shortcut_state.get(),
        (json{{"available", true}, {"description", "Control+Alt+Space"}, {"wayland", false}}));
    for (const bool num_lock : {false, true}) {
        other.set_num_lock(num_lock);
        const auto before = dictations();
        keys("keydown ctrl+alt+space");
        EXPECT_TRUE(eventually([this] { return running(); })) << "num lock " << num_lock;
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        keys("keyup space");
        keys("keyup ctrl+alt");
        EXPECT_TRUE(ends_with_success()) << "num lock " << num_lock;
        EXPECT_EQ(dictations(), before + 1);
    }
    other.set_num_lock(false);
}

TEST_F(GlobalShortcut, ToggleRecordsFromOnePressToTheNext) {
    set_mode(settings::Mode::Toggle);
    ASSERT_TRUE(program::apply_current_shortcut(*app));
    keys("key ctrl+alt+space");
    ASSERT_TRUE(eventually([this] { return running(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_TRUE(running()) << "the release does not stop a toggled dictation";
    keys("key ctrl+alt+space");
    EXPECT_TRUE(ends_with_success());
    EXPECT_EQ(dictations(), 1U);
}

TEST_F(GlobalShortcut, RepeatsWhileHeldMakeOneDictation) {
    ASSERT_TRUE(program::apply_current_shortcut(*app));
    keys("keydown ctrl+alt+space");
    for (int i = 0; i < 8; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        keys("keydown space"); // the key repeats while held
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    keys("keyup space");
    keys("keyup ctrl+alt");
    EXPECT_TRUE(ends_with_success());
    EXPECT_EQ(published("connecting"), 1U);
    EXPECT_EQ(dictations(), 1U);
}

TEST_F(GlobalShortcut, ACombinationAnotherProgramHoldsIsRefusedAndThePreviousStays) {
    ASSERT_TRUE(program::apply_current_shortcut(*app));
    other.grab(XK_F5);
    auto wanted = app->state().settings.get();
    wanted.shortcut = "Control+Alt+F5";
    const auto saved = program::save_settings(*app, wanted);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(),
              "This shortcut is already in use or unavailable. Choose a different combination.");
    EXPECT_EQ(app->state().settings.get().shortcut, "Control+Alt+Space");

    keys("keydown ctrl+alt+space");
    EXPECT_TRUE(eventually([this] { return running(); })) << "the previous combination works";
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    keys("keyup space");
    keys("keyup ctrl+alt");
    EXPECT_TRUE(ends_with_success());
}

TEST_F(GlobalShortcut, RecordingANewCombinationSuspendsTheShortcut) {
    ASSERT_TRUE(program::apply_current_shortcut(*app));
    call("set_shortcut_capture", {{"active", true}});
    keys("key ctrl+alt+space");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(running());
    EXPECT_EQ(published("connecting"), 0U);

    // Held before the capture began: its release still ends the dictation.
    call("set_shortcut_capture", {{"active", false}});
    keys("keydown ctrl+alt+space");
    ASSERT_TRUE(eventually([this] { return running(); }));
    call("set_shortcut_capture", {{"active", true}});
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    keys("keyup space");
    keys("keyup ctrl+alt");
    EXPECT_TRUE(ends_with_success());
}

} // namespace
} // namespace voxlet::testing
