/*
 * Publishes dictation errors and presses the shortcut in a fully composed app with a fake shell
 * and notifier, then looks at which desktop notices were shown. A notice depends on the state of
 * the main window at the time of publishing, so the tests set that state first. Showing is queued
 * as UI work; notices() runs that queue before it reads the list.
 */
#include "dictation/publish_snapshot.h"
#include "program/shortcut_control.h"
#include "support/test_app.h"

using voxlet::dictation::DictationSnapshot;
using voxlet::platform::ShortcutState;
using voxlet::testing::TestApp;

namespace {

// Failures reach a person who is not looking at the main window through a desktop notification.
class FailureNotice : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against an app
    // that did not start.
    void SetUp() override { ASSERT_TRUE(t.start()); }
    void hide_main_window() { ASSERT_TRUE(t.fakes.shell.hide("main")); }
    // The notifier's list grows through a test and is not cleared by reading, so the sizes
    // expected below are running totals.
    std::vector<voxlet::platform::Notice> notices() {
        t.fakes.shell.run_ui();
        return t.fakes.notifier.shown();
    }
    TestApp t;
};

// Three errors give two notices: none while the window is visible, one when it is minimised, and
// one more when it is hidden. Minimised therefore counts as not visible, although the window's
// visible flag was left alone.
TEST_F(FailureNotice, ADictationErrorIsToldOnlyWhileTheMainWindowIsNotVisible) {
    const std::string sentence = "Could not open the recording connection. Check your connection "
                                 "and firewall.";
    voxlet::dictation::publish_snapshot(*t.application, t.settings(), t.dictation(),
                                        DictationSnapshot::error(sentence));
    EXPECT_TRUE(notices().empty()) << "the main window shows the sentence itself";

    auto minimized = t.fakes.shell.window("main");
    minimized.minimized = true;
    t.fakes.shell.set_window("main", minimized);
    voxlet::dictation::publish_snapshot(*t.application, t.settings(), t.dictation(),
                                        DictationSnapshot::error(sentence));
    ASSERT_EQ(notices().size(), 1U);

    hide_main_window();
    voxlet::dictation::publish_snapshot(*t.application, t.settings(), t.dictation(),
                                        DictationSnapshot::error(sentence));
    const auto shown = notices();
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown.back().title, "Voxlet");
    EXPECT_EQ(shown.back().body, sentence);
    EXPECT_EQ(shown.back().action_label, "Open Voxlet");
    // Phases other than an error are not failures.
    voxlet::dictation::publish_snapshot(*t.application, t.settings(), t.dictation(),
                                        DictationSnapshot::idle());
    // Still the two from before: the idle snapshot adds nothing, even with the window hidden.
    EXPECT_EQ(notices().size(), 2U);
}

TEST_F(FailureNotice, ACancelledDictationIsNotAFailureToTell) {
    hide_main_window();
    // The cancelled flag is set on the active dictation before the error is published, as it would
    // be after a person cancels. The window is hidden, so an ordinary error would be told here.
    auto active = std::make_shared<voxlet::dictation::ActiveDictation>();
    active->cancelled.store(true);
    t.dictation().active.set(active);
    voxlet::dictation::publish_snapshot(
        *t.application, t.settings(), t.dictation(),
        DictationSnapshot::error("Recording cancelled. No audio time was used."));
    EXPECT_TRUE(notices().empty());
}

TEST_F(FailureNotice, ItsActionOpensTheMainWindow) {
    // The window was minimised, then hidden: the action brings it back in front of the person.
    auto minimized = t.fakes.shell.window("main");
    minimized.minimized = true;
    t.fakes.shell.set_window("main", minimized);
    hide_main_window();
    voxlet::dictation::publish_snapshot(*t.application, t.settings(), t.dictation(),
                                        DictationSnapshot::error("It failed."));
    ASSERT_EQ(notices().size(), 1U);
    // Choosing the action has to undo both steps, so visible, minimized and focused are checked
    // separately.
    t.fakes.notifier.choose_action();
    const auto window = t.fakes.shell.window("main");
    EXPECT_TRUE(window.visible);
    EXPECT_FALSE(window.minimized);
    EXPECT_TRUE(window.focused);
}

TEST_F(FailureNotice, ARefusedShortcutIsToldInTheInterfaceLanguage) {
    hide_main_window();
    // A pending result makes the app refuse a new recording. The press alone brings the notice:
    // the release that follows must not add a second one, hence the exact size of 1.
    t.dictation().pending_id.set(std::string(32, 'a'));
    t.settings().values.with([](auto& settings) { settings.ui_language = "de"; });
    t.fakes.shortcuts.press(ShortcutState::Pressed);
    t.fakes.shortcuts.press(ShortcutState::Released);
    const auto shown = notices();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].body,
              "Recover or discard the pending result before starting another recording.");
    EXPECT_EQ(shown[0].action_label, "Voxlet öffnen");
}

} // namespace
