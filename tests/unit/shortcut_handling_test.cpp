#include "domain/settings.h"
#include "program/shortcut_control.h"
#include "support/test_app.h"

using voxlet::platform::ShortcutState;
using voxlet::testing::TestApp;

namespace {

class ShortcutHandling : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(t.start()); }
    void set_mode(voxlet::settings::Mode mode) {
        t.state().settings.with([&](auto& s) { s.mode = mode; });
    }
    // Pretends a dictation runs, so a start is a no-op and a stop is visible on the record.
    std::shared_ptr<voxlet::dictation::ActiveDictation> running() {
        auto active = std::make_shared<voxlet::dictation::ActiveDictation>();
        t.state().active_dictation.set(active);
        return active;
    }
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
    auto active = running();
    t.fakes.shortcuts.press(ShortcutState::Released);
    EXPECT_TRUE(active->stop->load());
    EXPECT_FALSE(active->cancelled.load());
}

TEST_F(ShortcutHandling, ToggleStopsOnTheSecondPress) {
    set_mode(voxlet::settings::Mode::Toggle);
    t.fakes.shortcuts.press(ShortcutState::Pressed);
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
    t.fakes.shortcuts.press(ShortcutState::Pressed);
    ASSERT_TRUE(t.call("set_shortcut_capture", {{"active", true}}));
    t.fakes.shortcuts.press(ShortcutState::Released);
    EXPECT_TRUE(active->stop->load()) << "a release of a press held before capture still stops";

    t.state().active_dictation.set(nullptr);
    t.fakes.shell.clear_events();
    t.fakes.shortcuts.press(ShortcutState::Pressed);
    EXPECT_EQ(connecting_count(), 0u);
}

TEST_F(ShortcutHandling, ApplyShortcutMessages) {
    t.fakes.shortcuts.fail_release = true;
    EXPECT_EQ(voxlet::program::apply_current_shortcut(*t.application).error().text(),
              "Could not release the previous shortcut.");
    t.fakes.shortcuts.fail_release = false;
    t.fakes.shell.clear_events();
    ASSERT_TRUE(t.call("request_shortcut_permission"));
    EXPECT_EQ(t.fakes.shell.events_named("shortcut-state").size(), 1u);
}

} // namespace

namespace {

TEST(ShortcutUnavailable, AWaylandDesktopRegistersNothingAndSaysSo) {
    TestApp t;
    t.fakes.shortcuts.unavailable_reason = voxlet::Sentence("Bind voxlet --toggle instead.");
    ASSERT_TRUE(t.start());
    const auto state = t.state().shortcut_state.get();
    EXPECT_EQ(state, (nlohmann::json{{"available", false},
                                     {"description", "Bind voxlet --toggle instead."},
                                     {"wayland", true}}));
    EXPECT_FALSE(t.fakes.shortcuts.registered);
    const auto view = t.call("get_state");
    ASSERT_TRUE(view);
    EXPECT_EQ((*view)["wayland"], true);
    EXPECT_EQ((*view)["shortcut"], state);
}

} // namespace
