#include "platform/linux/global_shortcuts_portal.h"
#include "shortcuts/accelerator.h"
#include "standin_portal.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace voxlet::testing {

namespace {

using platform::PortalConnection;
using platform::PortalGlobalShortcuts;
using platform::ShortcutState;

// What the program's side of the facility heard: presses and releases, and the desktop's
// outcomes of the binding (the trigger's description, or the sentence why nothing is bound).
struct Heard {
    // Guards both lists, so callbacks may run on another thread than the test.
    std::mutex mutex;
    std::vector<ShortcutState> presses;
    std::vector<std::string> outcomes;

    std::vector<ShortcutState> presses_now() {
        const std::lock_guard lock(mutex);
        // A copy is returned, so the caller can compare it after the lock is gone.
        return presses;
    }
    std::vector<std::string> outcomes_now() {
        const std::lock_guard lock(mutex);
        return outcomes;
    }
};

class PortalShortcuts : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& portal_options = {}) {
        portal = std::make_unique<StandInPortal>(portal_options);
        connection = PortalConnection::create().value();
    }
    void make_facility() {
        shortcuts = PortalGlobalShortcuts::create(*connection).value();
        shortcuts->set_binding_listener([this](const Result<std::string>& outcome) {
            const std::lock_guard lock(heard.mutex);
            // Descriptions and error sentences share one list, so a refused binding takes up a
            // position just as a successful one does.
            heard.outcomes.push_back(outcome ? *outcome : outcome.error().text());
        });
    }
    // A failed ASSERT here leaves only this helper, not the calling test.
    void bind(const std::string& combination) {
        const auto accelerator = shortcuts::parse_accelerator(combination);
        ASSERT_TRUE(accelerator) << combination;
        // Dropping the earlier shortcut first lets a test bind repeatedly; with nothing registered
        // yet this must succeed as well.
        ASSERT_TRUE(shortcuts->unregister_all());
        ASSERT_TRUE(shortcuts->register_shortcut(*accelerator, [this](ShortcutState state) {
            const std::lock_guard lock(heard.mutex);
            heard.presses.push_back(state);
        }));
    }
    // The outcome heard after `count` earlier ones, waited for.
    std::string outcome(std::size_t count) {
        EXPECT_TRUE(within_deadline([&] { return heard.outcomes_now().size() > count; }));
        const auto all = heard.outcomes_now();
        // After a timeout the empty string makes the caller's comparison fail, where all[count]
        // would read past the end.
        return all.size() > count ? all[count] : "";
    }

    // Declared first and so destroyed last: the callbacks held by `shortcuts` write into it.
    Heard heard;
    std::unique_ptr<StandInPortal> portal;
    std::unique_ptr<PortalConnection> connection;
    std::unique_ptr<PortalGlobalShortcuts> shortcuts;
};

TEST_F(PortalShortcuts, BindsWithTheDesktopsDescriptionAndReportsPressAndRelease) {
    start();
    make_facility();
    bind("Control+Alt+Space");
    EXPECT_EQ(outcome(0), "Stand-in CTRL+ALT+space");
    EXPECT_EQ(portal->record()["bound"], nlohmann::json::array({"dictation"}));

    // Hold: a press, then a release; toggle reads the same two reports.
    portal->press("dictation");
    portal->release("dictation");
    EXPECT_TRUE(within_deadline([&] { return heard.presses_now().size() == 2; }));
    EXPECT_EQ(heard.presses_now(), (std::vector{ShortcutState::Pressed, ShortcutState::Released}));

    // The user picks another trigger in the desktop's settings: the description follows it.
    portal->change_trigger("Super+D");
    // Position 1 is a second call of the listener, made without another bind.
    EXPECT_EQ(outcome(1), "Super+D");

    // Once released, the desktop's session is gone and a press reaches nobody.
    ASSERT_TRUE(shortcuts->unregister_all());
    // The portal's record is polled, since the session's end may reach it after unregister_all has
    // returned.
    EXPECT_TRUE(portal->saw([](const nlohmann::json& seen) { return seen["bound"].empty(); }));
    portal->press("dictation");
    // Waiting for an empty job on the connection gives a wrongly delivered press a chance to be
    // heard before the count is checked.
    connection->run_and_wait([] {});
    EXPECT_EQ(heard.presses_now().size(), 2u);
}

TEST_F(PortalShortcuts, OffersTheCombinationInTheTriggerFormatOfThePortals) {
    start();
    make_facility();
    // The modifiers follow the portal's order and not the one typed: Command+Shift+D becomes
    // SHIFT+LOGO+d. Letters turn to lower case, and the slash is spelled by name.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Control+Alt+Space", "CTRL+ALT+space"},
        {"Command+Shift+D", "SHIFT+LOGO+d"},
        {"Control+F12", "CTRL+F12"},
        {"Alt+ArrowUp", "ALT+Up"},
        {"Control+Shift+1", "CTRL+SHIFT+1"},
        {"Control+/", "CTRL+slash"},
    };
    // The position of the next outcome. Each bind must add exactly one, so the unregister_all
    // inside it must report nothing.
    std::size_t heard_before = 0;
    for (const auto& [combination, trigger] : cases) {
        bind(combination);
        EXPECT_EQ(outcome(heard_before++), "Stand-in " + trigger) << combination;
        // The portal keeps the triggers of earlier binds, so the last entry is the one for this
        // case.
        EXPECT_EQ(portal->record()["preferred_triggers"].back(), trigger) << combination;
    }
}

TEST_F(PortalShortcuts, ARefusalOrAnEndedSessionSaysWhy) {
    start();
    make_facility();
    struct Case {
        const char* method;
        std::uint32_t code;
        const char* sentence;
    };
    const Case cases[] = {
        {"CreateSession", 2, "The desktop did not open a shortcut session for Voxlet."},
        {"BindShortcuts", 1, "The shortcut was not allowed in the desktop's dialog."},
        {"BindShortcuts", 2, "The desktop could not bind Voxlet's shortcut."},
    };
    std::size_t heard_before = 0;
    for (const auto& c : cases) {
        portal->answer_next(c.method, c.code);
        // Registration still succeeds when the desktop refuses; the reason comes later, through
        // the listener.
        bind("Control+Alt+Space");
        EXPECT_EQ(outcome(heard_before++), c.sentence) << c.method << " " << c.code;
    }
    // Bound, and then the desktop ends the session (the user revoked it, or the desktop
    // restarted its portal).
    bind("Control+Alt+Space");
    EXPECT_EQ(outcome(heard_before++), "Stand-in CTRL+ALT+space");
    portal->close_sessions();
    EXPECT_EQ(outcome(heard_before++), "The desktop ended Voxlet's shortcut session.");
}

TEST_F(PortalShortcuts, ADesktopWithoutThePortalSaysHowToBindTheCommandLine) {
    start({"--no-shortcuts"});
    const auto made = PortalGlobalShortcuts::create(*connection);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().text(),
              "This desktop offers no global shortcut to apps. Bind voxlet --start to a key "
              "press and voxlet --stop to its release in the desktop's keyboard settings.");
}

} // namespace

} // namespace voxlet::testing
