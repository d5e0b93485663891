/*
 * Checks how a finished text reaches the user on X11, with the real keyboard and GTK clipboard
 * inside an application whose other parts are fakes. Two tests call deliver_text directly with the
 * window that had the focus at the start, then compare its report with what the target window
 * holds and what another client would paste. The third sends copy_result through the command
 * dispatcher, against a result stored in the application. Together they hold delivery to typing
 * only into the window of the start, with the clipboard as the way out when the focus has moved.
 */
#include "app/app.h"
#include "app/command_dispatcher.h"
#include "app/runtime.h"
#include "dictation/dictation_snapshot.h"
#include "output/deliver_text.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/clipboard_gtk.h"
#include "platform/linux/keyboard_x11.h"
#include "program/commands.h"
#include "program/make_app.h"
#include "x11_session.h"

namespace voxlet::testing {
namespace {

using nlohmann::json;

// An application whose typing and clipboard are the real X11 and GTK ones; the rest are fakes.
class Delivery : public ::testing::Test {
protected:
    Delivery() {
        // The service addresses are under .test, a top-level domain reserved for testing, so they
        // lead to no real service.
        composed =
            program::make_app(
                platform::Platform{fakes.shell, fakes.tray, fakes.paths, fakes.autostart,
                                   fakes.opener, fakes.shortcuts, fakes.credentials, clipboard,
                                   keyboard, fakes.audio, fakes.notifier, domain::DesktopPaths{},
                                   "linux"},
                runtime.executor(), runtime.blocking_executor(), app::Timings{},
                app::ServiceAddresses{"https://api.example.test", "https://site.example.test", ""})
                .value();
        app = &composed->app;
        dispatcher = std::make_unique<app::CommandDispatcher>(
            *app, program::application_commands(*composed));
    }
    // The runtime stops first, so its threads are not working on the application while it is taken
    // apart. The dispatcher was built from `composed` and goes before it.
    ~Delivery() override {
        runtime.shutdown();
        dispatcher.reset();
        app = nullptr;
        composed.reset();
    }

    // Turns the dispatcher's callback into a plain return value. It blocks the calling thread
    // until the callback has run, so the answer must not depend on that thread doing anything
    // more.
    Result<json> command(std::string_view name, const json& args) {
        std::promise<Result<json>> answer;
        auto future = answer.get_future();
        dispatcher->dispatch(name, args, [&answer](Result<json> r) { answer.set_value(r); });
        return future.get();
    }

    platform::FakePlatform fakes{"/nonexistent"};
    platform::X11Keyboard keyboard;
    platform::GtkTextClipboard clipboard;
    // Declared before `composed`, which is built on its executors, so that it is destroyed after
    // it.
    app::Runtime runtime{2, 1};
    std::unique_ptr<program::Application> composed;
    // Points into `composed` and owns nothing; it is valid only as long as `composed` is.
    app::App* app = nullptr;
    std::unique_ptr<app::CommandDispatcher> dispatcher;
};

TEST_F(Delivery, TypesIntoTheWindowOfTheStartAndCopiesForOthersToPaste) {
    TextTarget target(VOXLET_TEXT_TARGET);
    target.focus();
    const auto started_in = keyboard.focused_window();
    // Delivery compares windows, so the keyboard must name the target's own window or the checks
    // below would mean little.
    ASSERT_EQ(started_in, target.window());

    const auto both = output::deliver_text(keyboard, clipboard, domain::TypingPath::X11Keys,
                                           "Hallo Welt", settings::Output::Both, started_in, false);
    EXPECT_EQ(both.to_json(), (json{{"inserted", true}, {"copied", true}, {"message", "ready"}}));
    EXPECT_EQ(target.text_when("Hallo Welt"), "Hallo Welt");
    EXPECT_EQ(clipboard_as_others_see_it(), "Hallo Welt");

    // No start window is passed, because the clipboard output has nothing to type and so no window
    // to match.
    const auto copied = output::deliver_text(keyboard, clipboard, domain::TypingPath::X11Keys,
                                             "Nur kopiert \xE2\x9C\x93",
                                             settings::Output::Clipboard, std::nullopt, false);
    EXPECT_EQ(copied.to_json(),
              (json{{"inserted", false}, {"copied", true}, {"message", "ready"}}));
    EXPECT_EQ(clipboard_as_others_see_it(), "Nur kopiert \xE2\x9C\x93");
    EXPECT_EQ(target.text(), "Hallo Welt") << "the clipboard output types nothing";
}

TEST_F(Delivery, AnotherWindowInFrontAtDeliveryGetsNothingTyped) {
    TextTarget started(VOXLET_TEXT_TARGET);
    TextTarget other(VOXLET_TEXT_TARGET);
    started.focus();
    const auto started_in = keyboard.focused_window();
    // Moves the focus after the start window was noted, as when a person switches windows during a
    // dictation.
    other.focus();

    const auto result =
        output::deliver_text(keyboard, clipboard, domain::TypingPath::X11Keys, "secret plans",
                             settings::Output::Both, started_in, false);
    // Both was asked for: the typing is dropped, the copy still happens, and the message gives the
    // reason.
    EXPECT_EQ(result.to_json(),
              (json{{"inserted", false}, {"copied", true}, {"message", "focus_changed"}}));
    EXPECT_EQ(clipboard_as_others_see_it(), "secret plans") << "the text is still at hand";
    ASSERT_TRUE(keyboard.type_text("!")); // after anything delivery might have sent
    // Keys arrive in order, so a window holding exactly "!" received nothing of "secret plans"
    // before it.
    EXPECT_EQ(other.text_when("!"), "!");
    EXPECT_EQ(started.text(), "");

    // Started while the program's own main window had the focus: nothing typed either.
    other.focus();
    // Start window and focused window are the same here, so only the last argument, true, can hold
    // the typing back.
    const auto own =
        output::deliver_text(keyboard, clipboard, domain::TypingPath::X11Keys, "again",
                             settings::Output::Insert, keyboard.focused_window(), true);
    EXPECT_EQ(own.message, output::DeliveryMessage::FocusChanged);
    EXPECT_FALSE(own.inserted);
}

TEST_F(Delivery, CopyResultCopiesOnlyTheCurrentResult) {
    const auto result = dictation::DictationSnapshot::success(
        "0123456789abcdef0123456789abcdef", "Kopiert \xE2\x9C\x93",
        {.inserted = false, .copied = false, .message = output::DeliveryMessage::Ready},
        dictation::BilledSeconds(1));
    composed->dictation.last_result.set(result);
    // Puts a known text on the clipboard, so that a refused copy can be told from one that went
    // through.
    ASSERT_TRUE(output::deliver_text(keyboard, clipboard, domain::TypingPath::X11Keys, "earlier",
                                     settings::Output::Clipboard, std::nullopt, false)
                    .copied);

    // This id differs from the stored result's, as when a newer result has replaced the one the
    // caller still shows.
    const auto stale = command("copy_result", {{"resultId", "ffffffffffffffffffffffffffffffff"}});
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().text(), "The result changed. Copy the current text instead.");
    // A refusal must also leave the clipboard as it was.
    EXPECT_EQ(clipboard_as_others_see_it(), "earlier");

    // The same command with the stored id succeeds, so the refusal above came from the id alone.
    ASSERT_TRUE(command("copy_result", {{"resultId", "0123456789abcdef0123456789abcdef"}}));
    EXPECT_EQ(clipboard_as_others_see_it(), "Kopiert \xE2\x9C\x93");
}

} // namespace
} // namespace voxlet::testing
