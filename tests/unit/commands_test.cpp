/*
 * Calls the program's commands by name with JSON arguments and checks their answers, error
 * sentences, events and windows. The Commands fixture starts a new TestApp for each of its tests.
 * Work meant for the user-interface thread waits in the fake shell until run_ui, so some tests
 * look at the state on both sides of that call. A manual result is published by publish_snapshot,
 * closed by settle_manual_result and announced through finish_manual_result, which gives way to a
 * newer snapshot.
 */
#include "dictation/manual_result.h"
#include "dictation/publish_snapshot.h"
#include "support/snapshots.h"
#include "support/test_app.h"

using nlohmann::json;
using voxlet::testing::TestApp;

namespace {

// GoogleTest builds a new fixture object for each test, so flags and snapshots set by one test do
// not reach the next. A failed assertion in SetUp keeps the test body from running on an app that
// did not start.
class Commands : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(t.start()); }
    // Gives the error sentence of a call, or a marker text when the call succeeds. A comparison
    // with an expected sentence then fails with a readable message instead of reading an error
    // that is not there.
    std::string error_of(std::string_view name, const json& args = json::object()) {
        auto answer = t.call(name, args);
        return answer ? std::string("<no error>") : answer.error().text();
    }
    TestApp t;
};

TEST_F(Commands, ArgumentsAreCheckedBeforeTheHandlerRuns) {
    struct Case {
        std::string command;
        json args;
    };
    // The rows leave an argument out or give it the wrong JSON type. Nothing is converted: the
    // text "true" is not a boolean and 3 is not a page name.
    const std::vector<Case> refused{
        {"set_shortcut_capture", json::object()},
        {"set_shortcut_capture", {{"active", "true"}}},
        {"open_page", json::object()},
        {"open_page", {{"page", 3}}},
        {"dismiss_overlay_result", {{"resultId", json::array()}}},
        {"report_setup_event", {{"event", nullptr}}},
        {"save_settings", {{"settings", 1}}},
    };
    for (const auto& c : refused) {
        auto answer = t.call(c.command, c.args);
        ASSERT_FALSE(answer) << c.command << " " << c.args.dump();
        EXPECT_NE(answer.error().text().find(c.command), std::string::npos)
            << answer.error().text();
    }
    // None of the refused calls may have had an effect. The call with a real boolean further down
    // shows that the same flag does change once the argument is right.
    EXPECT_FALSE(t.composed->shortcuts.capture_active.load());
    EXPECT_TRUE(t.fakes.opener.opened.empty());
    // Command names are matched with their case, so this spelling of get_state is unknown.
    EXPECT_EQ(error_of("Get_State"), "Voxlet does not know the command Get_State.");
    ASSERT_TRUE(t.call("set_shortcut_capture", {{"active", true}}));
    EXPECT_TRUE(t.composed->shortcuts.capture_active.load());
}

// The page is told the system the platform names, so a Windows user reads the Windows texts.
TEST(StateView, NamesTheSystemThePlatformRunsOn) {
    for (const std::string_view os : {"linux", "windows"}) {
        TestApp t;
        t.fakes.os = os;
        ASSERT_TRUE(t.start());
        const auto view = t.call("get_state");
        ASSERT_TRUE(view);
        EXPECT_EQ((*view)["platform"], os);
    }
}

TEST_F(Commands, StateViewHasEveryMember) {
    auto view = t.call("get_state");
    ASSERT_TRUE(view);
    // The twelve members are the ones read below. Without the count, a member added to the view
    // would go unnoticed here.
    EXPECT_EQ(view->size(), 12u);
    EXPECT_EQ((*view)["platform"], t.fakes.os);
    // The view tells this twice, here and inside "desktop", and the two must agree.
    EXPECT_EQ((*view)["wayland"], false);
    EXPECT_EQ((*view)["desktop"], (json{{"wayland", false},
                                        {"typing", "x11"},
                                        {"clipboard", "x11"},
                                        {"shortcut", "x11"},
                                        {"focus", "same_window"}}));
    EXPECT_EQ((*view)["version"], "0.1.3");
    EXPECT_EQ((*view)["release_channel"], "preview");
    EXPECT_EQ((*view)["settings"].size(), 9u);
    EXPECT_EQ((*view)["permissions"], (json{{"microphone", "unknown"},
                                            {"insertion", "available"},
                                            {"clipboard", "no_accessibility_permission"},
                                            {"requesting", false}}));
    EXPECT_EQ(
        (*view)["account"],
        (json{
            {"connected", false}, {"connecting", false}, {"quota", nullptr}, {"error", nullptr}}));
    EXPECT_EQ((*view)["dictation"], (json{{"phase", "idle"}}));
    EXPECT_EQ((*view)["shortcut"]["available"], true);
    EXPECT_EQ((*view)["last"], nullptr);
    EXPECT_EQ((*view)["pending"], nullptr);
    EXPECT_TRUE(t.fakes.shell.events_named("permission-state").empty())
        << "get_state publishes nothing";
}

TEST_F(Commands, OpenPage) {
    for (const auto& [page, uri] : std::vector<std::pair<std::string, std::string>>{
             {"plans", "https://site.example.test/pricing"},
             {"privacy", "https://site.example.test/privacy"},
             {"connections", "https://site.example.test/app/desktop/connections"},
             {"microphone", "microphone-settings:"}}) {
        ASSERT_TRUE(t.call("open_page", {{"page", page}}));
        EXPECT_EQ(t.fakes.opener.opened.back(), uri);
    }
    // A capital letter is enough to make the name unknown, and such a name is answered with the
    // microphone sentence.
    EXPECT_EQ(error_of("open_page", {{"page", "Plans"}}),
              "Open your system settings and allow microphone access for Voxlet.");
    // The privacy page opened a moment ago, so the failure below comes from the opener and not
    // from the name.
    t.fakes.opener.fail_open = true;
    EXPECT_EQ(error_of("open_page", {{"page", "privacy"}}), "Could not open the requested page.");
}

TEST_F(Commands, SetupEventsAndSignInEntry) {
    EXPECT_TRUE(t.call("report_setup_event", {{"event", "setup_viewed"}}));
    EXPECT_EQ(error_of("report_setup_event", {{"event", "setup_done"}}),
              "Unsupported setup event.");
    // The flag alone refuses a second sign-in; no real one has to be under way.
    t.composed->account.connecting.store(true);
    EXPECT_EQ(error_of("start_login"), "Finish signing in in your browser first.");
}

// Builds a finished dictation whose text was neither inserted nor copied, which leaves it waiting
// for the user. The id tells two such results apart.
voxlet::dictation::DictationSnapshot manual_result(const std::string& id) {
    return voxlet::testing::snapshot(
        {{"phase", "success"},
         {"text", "hello"},
         {"id", id},
         {"billed_seconds", 2},
         {"delivery", {{"inserted", false}, {"copied", false}, {"message", "manual_copy"}}}});
}

TEST_F(Commands, ClearResult) {
    voxlet::dictation::publish_snapshot(*t.application, t.settings(), t.dictation(),
                                        manual_result("a"));
    ASSERT_TRUE(t.dictation().last_result.get());
    // The result is there, but a dictation in place refuses the clearing. Taking it away again is
    // all that the later call needs.
    t.dictation().active.set(std::make_shared<voxlet::dictation::ActiveDictation>());
    EXPECT_EQ(error_of("clear_result"),
              "Finish or cancel your dictation before clearing the result.");
    t.dictation().active.set(nullptr);
    t.fakes.shell.clear_events();
    ASSERT_TRUE(t.call("clear_result"));
    EXPECT_FALSE(t.dictation().last_result.get());
    EXPECT_EQ(t.fakes.shell.events_named("dictation-state").at(0).payload,
              (json{{"phase", "idle"}}));
    ASSERT_TRUE(t.call("clear_result")) << "idle with no result still answers and publishes";
}

// Publishes two results, of which the second replaces the first as the current one. A dismissal
// must name the current id, so a late click on the older result cannot close the newer one.
TEST_F(Commands, DismissClosesOnlyTheWaitingResult) {
    voxlet::dictation::publish_snapshot(*t.application, t.settings(), t.dictation(),
                                        manual_result("older"));
    voxlet::dictation::publish_snapshot(*t.application, t.settings(), t.dictation(),
                                        manual_result("newer"));
    t.fakes.shell.run_ui();
    EXPECT_TRUE(t.fakes.shell.window("overlay").visible);
    EXPECT_EQ(t.fakes.shell.window("overlay").height, 256);
    EXPECT_EQ(error_of("dismiss_overlay_result", {{"resultId", "older"}}),
              "This result is no longer waiting to be copied.");
    t.fakes.shell.clear_events();

    ASSERT_TRUE(t.call("dismiss_overlay_result", {{"resultId", "newer"}}));
    // Closing resets only the current snapshot to idle. The last result keeps its text and records
    // manual_closed as its message, so the text is not lost with the overlay.
    EXPECT_EQ(voxlet::testing::as_json(t.dictation().current_snapshot.get()),
              (json{{"phase", "idle"}}));
    EXPECT_EQ(voxlet::testing::as_json(t.dictation().last_result.get())["delivery"]["message"],
              "manual_closed");
    EXPECT_EQ(voxlet::testing::as_json(t.dictation().last_result.get())["text"], "hello");
    EXPECT_TRUE(t.fakes.shell.events_named("dictation-state").empty())
        << "the windows hear of it on the user-interface thread";
    t.fakes.shell.run_ui();
    EXPECT_EQ(t.fakes.shell.events_named("dictation-state").at(0).payload,
              (json{{"phase", "idle"}}));
    EXPECT_FALSE(t.fakes.shell.window("overlay").visible);
    // The result is already settled, so a second dismissal with the same id is refused.
    EXPECT_EQ(error_of("dismiss_overlay_result", {{"resultId", "newer"}}),
              "This result is no longer waiting to be copied.");
}

// Settling a result and telling the windows are separate steps, and a new dictation can begin
// between them. Here r1 is settled, its announcement is queued, and "connecting" is published
// before the queue runs. The queued work must then do nothing, or it would report idle and hide
// the overlay of the new dictation.
TEST_F(Commands, ANewerSnapshotWinsOverAFinishedManualResult) {
    voxlet::dictation::publish_snapshot(*t.application, t.settings(), t.dictation(),
                                        manual_result("r1"));
    t.fakes.shell.run_ui();
    const auto settled = voxlet::dictation::settle_manual_result(
        t.dictation(), manual_result("r1"), voxlet::dictation::ManualClose::Copied);
    ASSERT_TRUE(settled.done);
    EXPECT_EQ(voxlet::testing::as_json(t.dictation().last_result.get())["delivery"]["copied"],
              true);
    // The sequence from the settling ties the queued work to the state it was made for.
    voxlet::dictation::finish_manual_result(*t.application, t.dictation(), settled.sequence);
    voxlet::dictation::publish_snapshot(
        *t.application, t.settings(), t.dictation(),
        voxlet::testing::snapshot({{"phase", "connecting"}, {"request_id", "x"}}));
    // Cleared after "connecting" was published, so an event found below could only come from the
    // queued work.
    t.fakes.shell.clear_events();
    t.fakes.shell.run_ui();
    EXPECT_TRUE(t.fakes.shell.events_named("dictation-state").empty());
    EXPECT_TRUE(t.fakes.shell.window("overlay").visible) << "the new dictation keeps the overlay";
    EXPECT_FALSE(voxlet::dictation::settle_manual_result(t.dictation(), manual_result("r1"),
                                                         voxlet::dictation::ManualClose::Closed)
                     .done);
}

// The guards are told apart by their sentences. The pending id is set from the start, yet its
// sentence comes last, because the microphone check and then the waiting result are looked at
// before it. Each step removes the guard that answered and so uncovers the next.
TEST_F(Commands, StartDictationGuardsInOrder) {
    t.composed->permissions.check_running.store(true);
    t.dictation().pending_id.set("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(error_of("start_dictation"), "Finish microphone setup before starting a dictation.");
    t.composed->permissions.check_running.store(false);
    voxlet::dictation::publish_snapshot(*t.application, t.settings(), t.dictation(),
                                        manual_result("m"));
    EXPECT_EQ(error_of("start_dictation"),
              "Copy or close the current result before starting another dictation.");
    // An idle snapshot takes the place of the waiting result, which leaves only the pending id to
    // refuse the start.
    voxlet::dictation::publish_snapshot(*t.application, t.settings(), t.dictation(),
                                        voxlet::testing::snapshot({{"phase", "idle"}}));
    EXPECT_EQ(error_of("start_dictation"),
              "Recover or discard the pending result before starting another recording.");
    t.dictation().pending_id.set(std::nullopt);
    auto active = std::make_shared<voxlet::dictation::ActiveDictation>();
    t.dictation().active.set(active);
    t.fakes.shell.clear_events();
    EXPECT_TRUE(t.call("start_dictation")) << "a start while one runs is a no-op";
    EXPECT_TRUE(t.fakes.shell.events_named("dictation-state").empty());
    // Stopping and cancelling use separate flags: a stop leaves the dictation uncancelled, and a
    // cancel still works after a stop.
    ASSERT_TRUE(t.call("stop_dictation"));
    EXPECT_TRUE(active->stop->load());
    EXPECT_FALSE(active->cancelled.load());
    ASSERT_TRUE(t.call("cancel_dictation"));
    EXPECT_TRUE(active->cancelled.load());
}

} // namespace
