/*
 * Checks how the global shortcut drives a dictation and how its state is shown to the windows. The
 * fake facility plays the desktop's part: it sends presses and releases, reports a lost
 * combination or answers a registration late. The tests then read the stop flag of a pretended
 * dictation, the "dictation-state" and "shortcut-state" events, or the stored status. The fixture
 * starts the app in SetUp, so tests that need a different facility from the start build their own
 * TestApp.
 */
#include "domain/settings.h"
#include "program/shortcut_control.h"
#include "support/test_app.h"

using voxlet::platform::ShortcutState;
using voxlet::testing::TestApp;

namespace {

class ShortcutHandling : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(t.start()); }
    // Changes the mode directly in the stored settings, without going through the save command.
    void set_mode(voxlet::settings::Mode mode) {
        t.settings().values.with([&](auto& s) { s.mode = mode; });
    }
    // Pretends a dictation runs, so a start is a no-op and a stop is visible on the record.
    std::shared_ptr<voxlet::dictation::ActiveDictation> running() {
        // The test and the dictation slot share this record, so its flags can still be read after
        // the slot is cleared.
        auto active = std::make_shared<voxlet::dictation::ActiveDictation>();
        t.dictation().active.set(active);
        return active;
    }
    // A start publishes the "connecting" phase, so this counts the dictations started since the
    // events were last cleared.
    std::size_t connecting_count() {
        std::size_t n = 0;
        for (const auto& e : t.fakes.shell.events_named("dictation-state")) {
            n += e.payload["phase"] == "connecting" ? 1 : 0;
        }
        return n;
    }
    TestApp t;
};

TEST_F(ShortcutHandling, HoldStartsOnceAndStopsOnRelease) {
    t.fakes.shortcuts.press(ShortcutState::Pressed);
    t.fakes.shortcuts.press(ShortcutState::Pressed); // auto-repeat
    EXPECT_EQ(connecting_count(), 1u);
    // Set after the presses: with the slot already taken, the first press would have started
    // nothing to count.
    auto active = running();
    t.fakes.shortcuts.press(ShortcutState::Released);
    EXPECT_TRUE(active->stop->load());
    // Letting go asks the dictation to stop; it must not cancel it.
    EXPECT_FALSE(active->cancelled.load());
}

TEST_F(ShortcutHandling, ToggleStopsOnTheSecondPress) {
    set_mode(voxlet::settings::Mode::Toggle);
    t.fakes.shortcuts.press(ShortcutState::Pressed);
    // In toggle mode a release does nothing, but it has to come before a later press can count as
    // a new one and not as auto-repeat.
    t.fakes.shortcuts.press(ShortcutState::Released);
    EXPECT_EQ(connecting_count(), 1u);
    auto active = running();
    t.fakes.shortcuts.press(ShortcutState::Released); // a release that follows no press
    EXPECT_FALSE(active->stop->load());
    t.fakes.shortcuts.press(ShortcutState::Pressed);
    EXPECT_TRUE(active->stop->load());
}

TEST_F(ShortcutHandling, CaptureSuppressesPressesButNotTheMatchingRelease) {
    auto active = running();
    // The mode is still the default, hold, and this press comes before the capture, so its release
    // belongs to the dictation.
    t.fakes.shortcuts.press(ShortcutState::Pressed);
    ASSERT_TRUE(t.call("set_shortcut_capture", {{"active", true}}));
    t.fakes.shortcuts.press(ShortcutState::Released);
    EXPECT_TRUE(active->stop->load()) << "a release of a press held before capture still stops";

    // Empty the slot and the events first. With a dictation still in the slot the press would
    // start nothing anyway, and a count of zero would prove nothing about the capture.
    t.dictation().active.set(nullptr);
    t.fakes.shell.clear_events();
    t.fakes.shortcuts.press(ShortcutState::Pressed);
    EXPECT_EQ(connecting_count(), 0u);
}

TEST_F(ShortcutHandling, ApplyShortcutMessages) {
    // The previous combination must be let go before the current one is applied, and a failure
    // there has its own sentence.
    t.fakes.shortcuts.fail_release = true;
    EXPECT_EQ(voxlet::program::apply_current_shortcut(*t.composed).error().text(),
              "Could not release the previous shortcut.");
    t.fakes.shortcuts.fail_release = false;
    t.fakes.shell.clear_events();
    ASSERT_TRUE(t.call("request_shortcut_permission"));
    EXPECT_EQ(t.fakes.shell.events_named("shortcut-state").size(), 1u);
}

} // namespace

namespace {

// A combination lost after it was registered (another program took it while the facility let it
// go) makes the state unavailable with the facility's sentence, until the facility has it back.
TEST_F(ShortcutHandling, ACombinationLostAfterRegistrationIsUnavailableUntilItIsBack) {
    // Reads the status afresh on each call, so the same comparison works before and after a
    // change.
    const auto state = [&] {
        return voxlet::shortcuts::to_json(t.composed->shortcuts.status.get());
    };
    const nlohmann::json available{
        {"available", true}, {"description", "Control+Alt+Space"}, {"wayland", false}};
    ASSERT_EQ(state(), available);

    t.fakes.shell.clear_events();
    t.fakes.shortcuts.grab_changed(voxlet::fail("Another program holds the combination."));
    const nlohmann::json lost{{"available", false},
                              {"description", "Another program holds the combination."},
                              {"wayland", false}};
    EXPECT_EQ(state(), lost);
    // An empty argument reports success: the facility has the combination back, and the
    // description returns to the combination itself.
    t.fakes.shortcuts.grab_changed({});
    EXPECT_EQ(state(), available);
    const auto sent = t.fakes.shell.events_named("shortcut-state");
    // One event for the loss and one for the return, in that order.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].payload, lost);
    EXPECT_EQ(sent[1].payload, available);
}

TEST(ShortcutUnavailable, AWaylandDesktopRegistersNothingAndSaysSo) {
    TestApp t;
    // The reason must be set before start, because start is where the shortcut would be
    // registered.
    t.fakes.shortcuts.unavailable_reason = voxlet::Sentence("Bind voxlet --toggle instead.");
    ASSERT_TRUE(t.start());
    const auto state = voxlet::shortcuts::to_json(t.composed->shortcuts.status.get());
    EXPECT_EQ(state, (nlohmann::json{{"available", false},
                                     {"description", "Bind voxlet --toggle instead."},
                                     {"wayland", true}}));
    EXPECT_FALSE(t.fakes.shortcuts.registered);
    const auto view = t.call("get_state");
    ASSERT_TRUE(view);
    // The state says twice that this is a Wayland desktop: at its top level and inside the
    // shortcut's own object.
    EXPECT_EQ((*view)["wayland"], true);
    EXPECT_EQ((*view)["shortcut"], state);
}

} // namespace

namespace {

// A desktop that binds the combination itself (a portal) answers after the registration: the
// state waits, then shows the desktop's own description of the trigger or why nothing is bound,
// and a later change of the trigger in the desktop's settings follows.
TEST(ShortcutBoundByTheDesktop, AvailableOnlyOnceBoundWithTheDesktopsDescription) {
    TestApp t;
    // Set before start, so that the registration made there stays open until the test answers it.
    t.fakes.shortcuts.desktop_binds = true;
    ASSERT_TRUE(t.start());
    const auto state = [&] {
        return voxlet::shortcuts::to_json(t.composed->shortcuts.status.get());
    };
    EXPECT_EQ(state(),
              (nlohmann::json{{"available", false},
                              {"description", "Waiting for the desktop to bind the shortcut."},
                              {"wayland", true}}));
    // The registration was made even though the status is still unavailable; only the desktop's
    // answer is outstanding.
    ASSERT_TRUE(t.fakes.shortcuts.registered);

    struct Case {
        const char* name;
        voxlet::Result<std::string> outcome;
        nlohmann::json expected;
    };
    // The cases run in order on one app, so each starts from the state the previous one left:
    // bound, then bound to another trigger, then refused after having been available.
    const Case cases[] = {
        {"bound",
         voxlet::Result<std::string>(boost::system::in_place_value, "Ctrl+Alt+Space"),
         {{"available", true}, {"description", "Ctrl+Alt+Space"}, {"wayland", true}}},
        {"trigger changed in the desktop",
         voxlet::Result<std::string>(boost::system::in_place_value, "Super+D"),
         {{"available", true}, {"description", "Super+D"}, {"wayland", true}}},
        {"refused",
         voxlet::fail("The shortcut was not allowed in the desktop's dialog."),
         {{"available", false},
          {"description", "The shortcut was not allowed in the desktop's dialog."},
          {"wayland", true}}},
    };
    for (const auto& c : cases) {
        // Cleared on each pass, so the single event expected below belongs to this answer.
        t.fakes.shell.clear_events();
        t.fakes.shortcuts.answer(c.outcome);
        EXPECT_EQ(state(), c.expected) << c.name;
        const auto sent = t.fakes.shell.events_named("shortcut-state");
        ASSERT_EQ(sent.size(), 1u) << c.name;
        EXPECT_EQ(sent[0].payload, c.expected) << c.name;
    }
    // Presses reach the dictation as with any other facility.
    t.fakes.shortcuts.press(ShortcutState::Pressed);
    const auto phases = t.fakes.shell.events_named("dictation-state");
    ASSERT_FALSE(phases.empty());
    // The last pass cleared the events, so the first phase recorded here comes from this press.
    EXPECT_EQ(phases[0].payload["phase"], "connecting");
}

} // namespace
