#include "app/app.h"
#include "app/command_dispatcher.h"
#include "app/events.h"
#include "app/runtime.h"
#include "dictation/capture_source.h"
#include "dictation/stop_active_dictation.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/global_shortcuts_x11.h"
#include "platform/linux/keyboard_x11.h"
#include "platform/linux/x11_display.h"
#include "program/commands.h"
#include "program/make_app.h"
#include "program/save_settings.h"
#include "program/shortcut_control.h"
#include "service_sign_in.h"
#include "shared_local_service.h"
#include "x11_session.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#undef Status

namespace voxlet::testing {

namespace {

using nlohmann::json;

// Another X client, as a second program on the desktop would be, or a person's keyboard.
class OtherClient {
public:
    OtherClient() : m_display(platform::open_x11_display()) {}

    // Lets go of a key nobody holds: harmless, and seen by an UngrabRecorder as a marker.
    void ungrab_code(unsigned code) {
        XUngrabKey(display(), static_cast<int>(code), 0, DefaultRootWindow(display()));
        XSync(display(), False);
    }
    // Takes Control+Alt+`key` for itself, as another program's shortcut.
    void grab(KeySym key) {
        XGrabKey(display(), XKeysymToKeycode(display(), key), ControlMask | Mod1Mask,
                 DefaultRootWindow(display()), True, GrabModeAsync, GrabModeAsync);
        XSync(display(), False);
    }
    void ungrab(KeySym key) {
        XUngrabKey(display(), XKeysymToKeycode(display(), key), ControlMask | Mod1Mask,
                   DefaultRootWindow(display()));
        XSync(display(), False);
    }
    unsigned key_code(KeySym key) const { return XKeysymToKeycode(display(), key); }
    void set_num_lock(bool on) {
        const unsigned mask = XkbKeysymToModifiers(display(), XK_Num_Lock);
        XkbLockModifiers(display(), XkbUseCoreKbd, mask, on ? mask : 0);
        XSync(display(), False);
    }
    // Whether some program holds Control+Alt on the key `code`: our own grab of it is refused.
    bool control_alt_taken(unsigned code) {
        const Window root = DefaultRootWindow(display());
        (void)platform::take_x11_error(display());
        XGrabKey(display(), static_cast<int>(code), ControlMask | Mod1Mask, root, True,
                 GrabModeAsync, GrabModeAsync);
        XSync(display(), False);
        if (platform::take_x11_error(display()) != 0) {
            return true;
        }
        XUngrabKey(display(), static_cast<int>(code), ControlMask | Mod1Mask, root);
        XSync(display(), False);
        return false;
    }
    // Presses Control+Alt and the key at `code` (a place on the keyboard, whatever the layout
    // says it means), or lets go of them.
    void control_alt(unsigned code, bool down) {
        const unsigned control = 37; // the left Control and Alt keys of every PC keyboard
        const unsigned alt = 64;
        for (const unsigned key :
             down ? std::array{control, alt, code} : std::array{code, alt, control}) {
            XTestFakeKeyEvent(display(), key, down ? True : False, CurrentTime);
        }
        XSync(display(), False);
    }

private:
    Display* display() const { return m_display.get(); }
    platform::X11Display m_display;
};

// The key of every key ungrab any client asks of the X server from now on, seen through its
// RECORD extension in the order the server took the requests.
class UngrabRecorder {
public:
    UngrabRecorder()
        : m_control(platform::open_x11_display()), m_data(platform::open_x11_display()) {
        XRecordRange* range = XRecordAllocRange();
        range->core_requests.first = X_UngrabKey;
        range->core_requests.last = X_UngrabKey;
        XRecordClientSpec clients = XRecordAllClients;
        m_context = XRecordCreateContext(m_control.get(), 0, &clients, 1, &range, 1);
        XFree(range);
        XSync(m_control.get(), False);
        m_thread = std::thread([this] {
            XRecordEnableContext(m_data.get(), m_context, &UngrabRecorder::intercept,
                                 reinterpret_cast<XPointer>(this));
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_started; });
    }
    ~UngrabRecorder() {
        XRecordDisableContext(m_control.get(), m_context);
        XSync(m_control.get(), False);
        m_thread.join();
        XRecordFreeContext(m_control.get(), m_context);
        XSync(m_control.get(), False);
    }
    UngrabRecorder(const UngrabRecorder&) = delete;
    UngrabRecorder& operator=(const UngrabRecorder&) = delete;

    // The keys of the ungrabs recorded up to `marker`'s, which the caller asks for last.
    std::vector<unsigned> keys_until(unsigned marker) {
        std::unique_lock lock(m_mutex);
        const bool seen = m_changed.wait_for(lock, std::chrono::seconds(5), [&] {
            return std::ranges::find(m_keys, marker) != m_keys.end();
        });
        EXPECT_TRUE(seen) << "the marker's ungrab was never recorded";
        return {m_keys.begin(), std::ranges::find(m_keys, marker)};
    }

private:
    static void intercept(XPointer self, XRecordInterceptData* data) {
        auto& recorder = *reinterpret_cast<UngrabRecorder*>(self);
        {
            const std::lock_guard lock(recorder.m_mutex);
            if (data->category == XRecordStartOfData) {
                recorder.m_started = true;
            } else if (data->category == XRecordFromClient && data->data_len > 0) {
                // UngrabKey: its opcode, then the key.
                recorder.m_keys.push_back(data->data[1]);
            }
        }
        recorder.m_changed.notify_all();
        XRecordFreeData(data);
    }

    platform::X11Display m_control;
    platform::X11Display m_data;
    XRecordContext m_context = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    std::vector<unsigned> m_keys;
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
        composed = program::make_app(
                       platform::Platform{fakes.shell, fakes.tray, fakes.paths, fakes.autostart,
                                          fakes.opener, shortcuts, fakes.credentials,
                                          fakes.clipboard, keyboard, fakes.audio, fakes.notifier,
                                          domain::DesktopPaths{}, "linux"},
                       runtime.executor(), runtime.blocking_executor(), timings(),
                       app::ServiceAddresses{service().base_url(), service().base_url(),
                                             service().ca_file()})
                       .value();
        app = &composed->app;
        settings::Settings initial;
        initial.output = settings::Output::Clipboard;
        composed->settings.values.set(initial);
        composed->account.session = sign_in_at(service().base_url(), service().ca_file());
        composed->capture_source = std::make_shared<dictation::SyntheticCaptureSource>();
        // The main window is hidden, as usual, so a text can be typed into another program.
        fakes.shell.set_window(app::main_window, platform::FakeShell::Window{.title = "Voxlet"});
        dispatcher = std::make_unique<app::CommandDispatcher>(
            *app, program::application_commands(*composed));
        service().control(boost::beast::http::verb::post, "/control/clear");
    }
    ~GlobalShortcut() override {
        (void)shortcuts.unregister_all();
        dictation::stop_active_dictation(composed->dictation, dictation::StopKind::Cancel);
        eventually([this] { return !composed->dictation.active.get(); });
        runtime.shutdown();
        // Before the runtime whose sockets its service client holds.
        dispatcher.reset();
        app = nullptr;
        composed.reset();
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
        composed->settings.values.with([&](auto& s) { s.mode = mode; });
    }
    void set_output(settings::Output output) {
        composed->settings.values.with([&](auto& s) { s.output = output; });
    }
    void save_shortcut(const std::string& combination) {
        auto wanted = composed->settings.values.get();
        wanted.shortcut = combination;
        const auto saved = program::save_settings(*composed, wanted);
        ASSERT_TRUE(saved) << combination << ": " << saved.error().text();
    }
    bool delivered_typed() {
        const auto last = fakes.shell.events_named(app::events::dictation_state).back().payload;
        return last["delivery"]["inserted"] == true;
    }
    void call(std::string_view name, const json& args) {
        std::promise<Result<json>> answer;
        auto future = answer.get_future();
        dispatcher->dispatch(name, args, [&answer](Result<json> r) { answer.set_value(r); });
        ASSERT_TRUE(future.get());
    }
    bool running() { return composed->dictation.active.get() != nullptr; }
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
    platform::X11Keyboard keyboard{&shortcuts};
    OtherClient other;
    std::unique_ptr<program::Application> composed;
    app::App* app = nullptr;
    std::unique_ptr<app::CommandDispatcher> dispatcher;
    app::Runtime runtime{2, 1};
};

TEST_F(GlobalShortcut, HoldRecordsWhileTheCombinationIsHeldWhateverNumLock) {
    ASSERT_TRUE(program::apply_current_shortcut(*composed));
    EXPECT_EQ(
        voxlet::shortcuts::to_json(composed->shortcuts.status.get()),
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
    ASSERT_TRUE(program::apply_current_shortcut(*composed));
    keys("key ctrl+alt+space");
    ASSERT_TRUE(eventually([this] { return running(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_TRUE(running()) << "the release does not stop a toggled dictation";
    keys("key ctrl+alt+space");
    EXPECT_TRUE(ends_with_success());
    EXPECT_EQ(dictations(), 1U);
}

TEST_F(GlobalShortcut, RepeatsWhileHeldMakeOneDictation) {
    ASSERT_TRUE(program::apply_current_shortcut(*composed));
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
    ASSERT_TRUE(program::apply_current_shortcut(*composed));
    other.grab(XK_F5);
    auto wanted = composed->settings.values.get();
    wanted.shortcut = "Control+Alt+F5";
    const auto saved = program::save_settings(*composed, wanted);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(),
              "This shortcut is already in use or unavailable. Choose a different combination.");
    EXPECT_EQ(composed->settings.values.get().shortcut, "Control+Alt+Space");

    keys("keydown ctrl+alt+space");
    EXPECT_TRUE(eventually([this] { return running(); })) << "the previous combination works";
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    keys("keyup space");
    keys("keyup ctrl+alt");
    EXPECT_TRUE(ends_with_success());
}

TEST_F(GlobalShortcut, RecordingANewCombinationSuspendsTheShortcut) {
    ASSERT_TRUE(program::apply_current_shortcut(*composed));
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

// People let go of a combination in any order; the text arrives while Control and Alt are still
// down and must not turn into Control+Alt+letters.
TEST_F(GlobalShortcut, TextArrivesWhileTheModifiersAreStillHeldAndIsTypedOnceTheyAreUp) {
    const std::string transcript = "Ready \xE2\x80\x94 a caf\xC3\xA9 at nine.";
    service().set_switches({{"result_text", transcript}});
    set_output(settings::Output::Insert);
    TextTarget target(VOXLET_TEXT_TARGET);
    target.focus();
    std::string expected;
    for (const auto mode : {settings::Mode::Hold, settings::Mode::Toggle}) {
        set_mode(mode);
        ASSERT_TRUE(program::apply_current_shortcut(*composed));
        keys("keydown ctrl+alt+space");
        ASSERT_TRUE(eventually([this] { return running(); }));
        if (mode == settings::Mode::Toggle) {
            keys("keyup space");
            keys("keyup ctrl+alt");
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            keys("keydown ctrl+alt+space");
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        }
        keys("keyup space");
        std::this_thread::sleep_for(std::chrono::milliseconds(800)); // the person is slower
        keys("keyup ctrl+alt");
        EXPECT_TRUE(ends_with_success()) << static_cast<int>(mode);
        EXPECT_TRUE(delivered_typed()) << static_cast<int>(mode);
        expected += transcript;
        EXPECT_EQ(target.text_when(expected), expected) << static_cast<int>(mode);
        expected = target.text();
    }
}

// A capital letter typed by the program is no press of a Shift-only shortcut.
TEST_F(GlobalShortcut, TypedTextNeverTriggersTheProgramsOwnShortcut) {
    const std::string transcript = "A plan: Ask Anna At ten. AAA!";
    service().set_switches({{"result_text", transcript}});
    set_output(settings::Output::Insert);
    TextTarget target(VOXLET_TEXT_TARGET);
    target.focus();
    save_shortcut("Shift+A");
    keys("keydown shift+a");
    ASSERT_TRUE(eventually([this] { return running(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    keys("keyup a");
    keys("keyup shift");
    EXPECT_TRUE(ends_with_success());
    EXPECT_EQ(target.text_when(transcript), transcript) << "no capital was swallowed";
    EXPECT_EQ(published("connecting"), 1U) << "the typed capitals started nothing";

    // The shortcut is back once the text is in.
    keys("keydown shift+a");
    EXPECT_TRUE(eventually([this] { return running(); }));
    keys("keyup a");
    keys("keyup shift");
}

// The shortcut field records what a key means in the person's layout; the grab must answer the
// key that carries that letter, not the key at the English letter's place.
struct LayoutRow {
    std::string layout;
    std::string combination;
    unsigned labelled_key; // where the layout has the combination's letter
    unsigned english_key;  // where the letter sits on an English keyboard
};

class GlobalShortcutLayouts : public GlobalShortcut {
protected:
    ~GlobalShortcutLayouts() override { (void)std::system("setxkbmap -layout us"); }

    // Whether pressing the key that carries the combination's letter starts a dictation, and
    // the combination is grabbed on that key and on no other.
    bool only_the_labelled_key_starts(const LayoutRow& row) {
        // The grab may still be on its way to the key after a layout change: press again until
        // it answers.
        const bool started = eventually([&] {
            other.control_alt(row.labelled_key, true);
            const bool running_now =
                eventually([this] { return running(); }, std::chrono::milliseconds(300));
            other.control_alt(row.labelled_key, false);
            return running_now;
        });
        dictation::stop_active_dictation(composed->dictation, dictation::StopKind::Cancel);
        EXPECT_TRUE(eventually([this] { return !running(); }));
        return started && other.control_alt_taken(row.labelled_key) &&
               !other.control_alt_taken(row.english_key);
    }
};

TEST_F(GlobalShortcutLayouts, TheSavedLetterIsTheKeyThatCarriesItInTheLayout) {
    // Keys by their place on a PC keyboard (evdev key codes).
    const std::vector<LayoutRow> rows{
        {"de", "Control+Alt+Z", 29, 52}, // German Z sits where English Y does
        {"fr", "Control+Alt+A", 24, 38}, // French A sits where English Q does
        {"fr", "Control+Alt+M", 47, 58}, // French M sits right of L
    };
    for (const auto& row : rows) {
        ASSERT_EQ(std::system(("setxkbmap -layout " + row.layout).c_str()), 0);
        save_shortcut(row.combination);
        EXPECT_TRUE(only_the_labelled_key_starts(row)) << row.layout << " " << row.combination;
    }

    // A layout chosen after the combination was saved moves the grab with the letter.
    ASSERT_EQ(std::system("setxkbmap -layout us"), 0);
    save_shortcut("Control+Alt+Z");
    ASSERT_EQ(std::system("setxkbmap -layout de"), 0);
    EXPECT_TRUE(only_the_labelled_key_starts({"de", "Control+Alt+Z", 29, 52}))
        << "the grab follows the layout";
}

// The facility with Control+Alt+K registered, counting the presses it reports.
class CountedShortcut {
public:
    CountedShortcut() {
        EXPECT_TRUE(facility.register_shortcut(
            shortcuts::Accelerator{.control = true, .alt = true, .key = "K"},
            [this](platform::ShortcutState state) {
                const std::lock_guard lock(m_mutex);
                m_presses += state == platform::ShortcutState::Pressed ? 1 : 0;
                m_changed.notify_all();
            }));
    }
    // Whether the presses reported reach `count` within five seconds.
    bool heard_presses(int count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5),
                                  [&] { return m_presses == count; });
    }

    platform::X11GlobalShortcuts facility;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_presses = 0;
};

// The facility lets its combination go while the program types. Another program that takes it
// meanwhile keeps it: the facility says so, and says again once it has the combination back.
TEST(X11ShortcutGrab, ACombinationTakenWhileLetGoIsReportedLostAndThenBack) {
    CountedShortcut counted;
    auto& shortcuts = counted.facility;
    OtherClient other;
    std::mutex mutex;
    std::vector<Status> heard;
    shortcuts.set_grab_listener([&](const Status& grab) {
        const std::lock_guard lock(mutex);
        heard.push_back(grab);
    });
    const auto heard_now = [&] {
        const std::lock_guard lock(mutex);
        return heard;
    };

    shortcuts.pause_grabs();
    other.grab(XK_k);
    shortcuts.resume_grabs();
    ASSERT_EQ(heard_now().size(), 1U);
    EXPECT_EQ(heard_now()[0].error().text(), "Another program holds the shortcut's combination.");
    shortcuts.pause_grabs();
    shortcuts.resume_grabs();
    EXPECT_EQ(heard_now().size(), 1U) << "a combination still lost is told once";

    other.ungrab(XK_k);
    shortcuts.pause_grabs();
    shortcuts.resume_grabs();
    ASSERT_EQ(heard_now().size(), 2U);
    EXPECT_TRUE(heard_now()[1]) << "the combination is back";
    other.control_alt(other.key_code(XK_k), true);
    other.control_alt(other.key_code(XK_k), false);
    EXPECT_TRUE(counted.heard_presses(1)) << "the combination works again";

    ASSERT_TRUE(shortcuts.unregister_all());
    other.grab(XK_k);
    shortcuts.pause_grabs();
    shortcuts.resume_grabs();
    EXPECT_EQ(heard_now().size(), 2U) << "nothing is told after unregistering";
}

// The server tells every client of a keyboard mapping change far more often than the layout
// changes: a keyboard with another map becoming the active one (XTest's, once the program has
// typed a transcript) is enough. Grabs that stay right are kept: letting them go and taking them
// again would let a press made meanwhile reach the focused window, and the shortcut answered
// only the key's first auto-repeat.
TEST(X11ShortcutGrab, AMappingChangeThatLeavesTheKeyKeepsTheGrab) {
    CountedShortcut counted;
    OtherClient other;
    UngrabRecorder ungrabs;

    // The same layout once more: a mapping change that moves no key.
    ASSERT_EQ(std::system("setxkbmap -layout us"), 0);
    // The facility takes its events in order, so once it has heard this press it has dealt with
    // the mapping change before it.
    other.control_alt(other.key_code(XK_k), true);
    other.control_alt(other.key_code(XK_k), false);
    EXPECT_TRUE(counted.heard_presses(1))
        << "the press right after the mapping change is the shortcut's";
    constexpr unsigned marker = 255;
    other.ungrab_code(marker);
    EXPECT_EQ(ungrabs.keys_until(marker), std::vector<unsigned>{})
        << "the combination was let go and taken again";
    ASSERT_TRUE(counted.facility.unregister_all());
}

} // namespace
} // namespace voxlet::testing
