/*
 * Checks how a finished text reaches the user, and which message reports it. The TextDelivery
 * tests call deliver_text directly with a fake keyboard and clipboard, and compare the reported
 * result with what those fakes really received. The CopyResult tests take the later route, where
 * the user asks for the text through the copy_result command, which reads the stored result and
 * updates it. Both fixtures start a whole app first, as the fakes and the dictation state live in
 * it.
 */
#include "dictation/dictation_snapshot.h"
#include "output/deliver_text.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

using voxlet::output::deliver_text;
using Message = voxlet::output::DeliveryMessage;
using voxlet::settings::Output;
using voxlet::testing::TestApp;

namespace {

class TextDelivery : public ::testing::Test {
protected:
    // A failed ASSERT here makes the test framework skip the test body, so no test runs on an app
    // that did not start.
    void SetUp() override { ASSERT_TRUE(t.start()); }
    TestApp t;
};

// Typing needs a recorded window, that same window still focused, and the app's own main window
// not focused. If one of these fails, nothing is typed, and an Insert or Both result says
// FocusChanged.
TEST_F(TextDelivery, FollowsTheOutputSettingAndTheFocusRule) {
    constexpr voxlet::platform::WindowHandle target = 42;
    constexpr voxlet::platform::WindowHandle other = 7;
    struct Case {
        voxlet::settings::Output output;
        // The window the text is meant for; empty when none was recorded, which rules out typing
        // even if some window has the focus now.
        std::optional<voxlet::platform::WindowHandle> recorded;
        bool main_focused;
        std::optional<voxlet::platform::WindowHandle> focused_now;
        bool fail_typing;
        bool fail_clipboard;
        bool inserted;
        bool copied;
        Message message;
    };
    // With Both, the two ways are independent: a focus change still copies, and a clipboard
    // failure still leaves the typed text in place. When both fail, ClipboardFailed wins over
    // InsertionFailed, because then the text is in neither place. Clipboard and Manual ignore the
    // focus: Clipboard is Ready with another window focused, and Manual touches neither fake.
    const Case cases[] = {
        {Output::Insert, target, false, target, false, false, true, false, Message::Ready},
        {Output::Insert, target, false, other, false, false, false, false, Message::FocusChanged},
        {Output::Insert, target, false, std::nullopt, false, false, false, false,
         Message::FocusChanged},
        {Output::Insert, std::nullopt, false, target, false, false, false, false,
         Message::FocusChanged},
        {Output::Insert, target, true, target, false, false, false, false, Message::FocusChanged},
        {Output::Insert, target, false, target, true, false, false, false,
         Message::InsertionFailed},
        {Output::Both, target, false, target, false, false, true, true, Message::Ready},
        {Output::Both, target, false, other, false, false, false, true, Message::FocusChanged},
        {Output::Both, target, false, target, true, false, false, true, Message::InsertionFailed},
        {Output::Both, target, false, target, false, true, true, false, Message::ClipboardFailed},
        {Output::Both, target, false, target, true, true, false, false, Message::ClipboardFailed},
        {Output::Clipboard, std::nullopt, false, other, false, false, false, true, Message::Ready},
        {Output::Clipboard, std::nullopt, false, other, false, true, false, false,
         Message::ClipboardFailed},
        {Output::Manual, target, false, target, false, false, false, false, Message::ManualCopy},
    };
    // One app serves all rows, so both fakes are put back first; otherwise text or a failure flag
    // from the row before would leak into this one.
    for (const auto& c : cases) {
        auto& keyboard = t.fakes.keyboard;
        auto& clipboard = t.fakes.clipboard;
        keyboard.typed.clear();
        keyboard.focused = c.focused_now;
        keyboard.fail_typing = c.fail_typing;
        clipboard.text.reset();
        clipboard.fail_write = c.fail_clipboard;

        const auto result =
            deliver_text(t.fakes.keyboard, t.fakes.clipboard, t.application->desktop_paths().typing,
                         "Hallo Welt", c.output, c.recorded, c.main_focused);
        const std::string label = std::string("output ") +
                                  std::to_string(static_cast<int>(c.output)) + " expecting " +
                                  std::string(voxlet::output::to_text(c.message));
        EXPECT_EQ(result.inserted, c.inserted) << label;
        EXPECT_EQ(result.copied, c.copied) << label;
        EXPECT_EQ(result.message, c.message) << label;
        // Checks the fake itself and not just the report: a result without insertion must have
        // left nothing typed.
        EXPECT_EQ(keyboard.typed, c.inserted ? "Hallo Welt" : "") << label;
        EXPECT_EQ(clipboard.text,
                  c.copied ? std::optional<std::string>("Hallo Welt") : std::nullopt)
            << label;
    }
}

TEST_F(TextDelivery, ATextTypedOnlyInPartIsNeverCalledInserted) {
    constexpr voxlet::platform::WindowHandle target = 42;
    struct Case {
        Output output;
        bool copied;
    };
    // Insert leaves the clipboard alone even though half a text now stands in the target window;
    // Both still copies.
    for (const auto c : {Case{Output::Insert, false}, Case{Output::Both, true}}) {
        t.fakes.keyboard.typed.clear();
        t.fakes.keyboard.focused = target;
        t.fakes.keyboard.fail_typing = true;
        // Makes the fake fail after typing a part: "Hallo" arrives out of "Hallo Welt".
        // PartlyInserted keeps this apart from InsertionFailed, where nothing was typed and trying
        // again would not double any text.
        t.fakes.keyboard.fail_part = voxlet::platform::TypedPart::Some;
        t.fakes.clipboard.text.reset();
        const auto result =
            deliver_text(t.fakes.keyboard, t.fakes.clipboard, t.application->desktop_paths().typing,
                         "Hallo Welt", c.output, target, false);
        EXPECT_EQ(result,
                  (voxlet::output::DeliveryResult{
                      .inserted = false, .copied = c.copied, .message = Message::PartlyInserted}));
        EXPECT_EQ(t.fakes.keyboard.typed, "Hallo");
        EXPECT_EQ(t.fakes.clipboard.text,
                  c.copied ? std::optional<std::string>("Hallo Welt") : std::nullopt)
            << "the whole text, not the part that was typed";
    }
}

TEST_F(TextDelivery, WithoutAWayToTypeTheTextGoesOnTheClipboardAndSaysSo) {
    // Passed in place of the app's own typing path, so the focus is right and the keyboard works,
    // yet typing must not be tried.
    constexpr auto no_typing = voxlet::domain::TypingPath::None;
    constexpr voxlet::platform::WindowHandle target = 42;
    t.fakes.keyboard.focused = target;
    // Insert and Both behave alike here: without typing, even Insert falls back to the clipboard,
    // which it otherwise leaves alone.
    for (const auto output : {Output::Insert, Output::Both}) {
        t.fakes.clipboard.text.reset();
        t.fakes.clipboard.fail_write = false;
        auto result = deliver_text(t.fakes.keyboard, t.fakes.clipboard, no_typing, "Hallo Welt",
                                   output, target, false);
        EXPECT_EQ(result,
                  (voxlet::output::DeliveryResult{
                      .inserted = false, .copied = true, .message = Message::TypingUnavailable}));
        EXPECT_EQ(t.fakes.clipboard.text, "Hallo Welt");

        // With the fallback failing too, the message names the clipboard, not the missing way to
        // type, since the text was delivered nowhere.
        t.fakes.clipboard.fail_write = true;
        result = deliver_text(t.fakes.keyboard, t.fakes.clipboard, no_typing, "Hallo Welt", output,
                              target, false);
        EXPECT_EQ(result,
                  (voxlet::output::DeliveryResult{
                      .inserted = false, .copied = false, .message = Message::ClipboardFailed}));
    }
    // The typed text is not cleared between the calls, so this one check covers all four of them.
    EXPECT_EQ(t.fakes.keyboard.typed, "") << "nothing is typed where no way to type exists";
    t.fakes.clipboard.fail_write = false;
    t.fakes.clipboard.text.reset();
    EXPECT_EQ(deliver_text(t.fakes.keyboard, t.fakes.clipboard, no_typing, "Hallo Welt",
                           Output::Manual, target, false)
                  .message,
              Message::ManualCopy);
    EXPECT_FALSE(t.fakes.clipboard.text) << "a manual result stays off the clipboard";
}

// Tests the copy_result command on a result placed straight into the dictation state, without
// running a dictation.
class CopyResult : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(t.start()); }
    // Stores a success snapshot as the last result and the current one.
    void stored_result(const std::string& id, Message message) {
        // The delivery starts as not copied, so a later copied flag can only come from the
        // command.
        const auto snapshot = voxlet::dictation::DictationSnapshot::success(
            id, "Guten Tag", {.inserted = false, .copied = false, .message = message},
            voxlet::dictation::BilledSeconds(1));
        // Both values are needed: the command copies from the last result, while the current
        // snapshot is what the app shows and what closing a manual result resets.
        t.dictation().last_result.set(snapshot);
        t.dictation().current_snapshot.set(snapshot);
    }
    TestApp t;
};

TEST_F(CopyResult, RefusesWithoutAResultOrForAStaleOne) {
    EXPECT_EQ(t.call("copy_result").error().text(), "There is no text to copy yet.");
    stored_result("b2", Message::Ready);
    // The id names the result the caller was looking at. Here "a1" is asked for while "b2" is
    // stored, so copying would hand over a different text. Without an id, as below, the stored
    // result is taken.
    EXPECT_EQ(t.call("copy_result", {{"resultId", "a1"}}).error().text(),
              "The result changed. Copy the current text instead.");
    EXPECT_FALSE(t.fakes.clipboard.text) << "a stale copy leaves the clipboard alone";

    ASSERT_TRUE(t.call("copy_result"));
    EXPECT_EQ(t.fakes.clipboard.text, "Guten Tag");
}

TEST_F(CopyResult, CopyingAManualResultClosesIt) {
    stored_result("c3", Message::ManualCopy);
    ASSERT_TRUE(t.call("copy_result", {{"resultId", "c3"}}));
    EXPECT_EQ(t.fakes.clipboard.text, "Guten Tag");
    // The copy was what the manual result waited for, so the current snapshot goes back to Idle.
    // The last result stays, now marked as copied.
    EXPECT_EQ(t.dictation().current_snapshot.get().phase, voxlet::dictation::DictationPhase::Idle);
    EXPECT_TRUE(t.dictation().last_result.get()->delivery.copied);
}

TEST_F(CopyResult, AClipboardFailureKeepsTheResult) {
    stored_result("d4", Message::ManualCopy);
    t.fakes.clipboard.fail_write = true;
    EXPECT_EQ(t.call("copy_result").error().text(),
              "Could not access the clipboard. Your text is still available in the app.");
    // Still Success and not Idle: closing the result before the copy has worked would take the
    // text off the screen while it is nowhere else.
    EXPECT_EQ(t.dictation().current_snapshot.get().phase,
              voxlet::dictation::DictationPhase::Success);
    EXPECT_FALSE(t.dictation().last_result.get()->delivery.copied);
}

} // namespace
