/*
 * Checks where the overlay goes, when a result waits for a manual copy, and what publishing a
 * snapshot does to windows, events and stored state. The first two tests call plain functions with
 * literal values. The others publish through a started app whose fake shell queues UI work, so
 * window changes show only after that queue has run. Hides that come later are posted on their own
 * and have to be waited for.
 */
#include "app/overlay.h"
#include "dictation/publish_snapshot.h"
#include "dictation/snapshot.h"
#include "support/snapshots.h"
#include "support/test_app.h"

using nlohmann::json;
using voxlet::testing::as_json;
using voxlet::testing::snapshot;
using voxlet::testing::TestApp;

namespace {

TEST(OverlayPlacement, BottomCentreOfTheWorkAreaWithScaledMargin) {
    struct Case {
        voxlet::platform::Monitor monitor;
        bool expanded;
        int x;
        int y;
    };
    // Monitor values are x, y, width, height and scale. The overlay is 360 wide before scaling, so
    // the first x is (1920 - 360) / 2 = 780 and the third is 1920 + (2560 - 540) / 2 = 2930. In
    // the last case 200 - 360 is negative and counts as 0, which leaves the monitor's own corner.
    const std::vector<Case> cases{
        {{0, 0, 1920, 1040, 1.0}, false, 780, 932},       // 1040 - 76 - 32
        {{0, 0, 1920, 1040, 1.0}, true, 780, 752},        // 1040 - 256 - 32
        {{1920, 0, 2560, 1400, 1.5}, false, 2930, 1238},  // W 540, H 114, M 48
        {{0, 27, 1366, 741, 1.25}, false, 458, 27 + 606}, // W 450, H 95, M 40
        {{100, 100, 200, 50, 1.0}, false, 100, 100},      // too small: differences taken as 0
    };
    for (const auto& c : cases) {
        const auto place = voxlet::app::overlay_placement(c.monitor, c.expanded);
        EXPECT_EQ(place.x, c.x) << c.monitor.width << "x" << c.monitor.height << "@"
                                << c.monitor.scale;
        EXPECT_EQ(place.y, c.y) << c.monitor.width << "x" << c.monitor.height << "@"
                                << c.monitor.scale;
    }
}

TEST(ManualCopyPending, OnlyAnUncopiedManualResultWithText) {
    const json base{{"phase", "success"},
                    {"text", "hi"},
                    {"delivery", {{"copied", false}, {"message", "manual_copy"}}}};
    EXPECT_TRUE(voxlet::dictation::manual_copy_pending(snapshot(base)));
    auto copied = base;
    copied["delivery"]["copied"] = true;
    auto empty = base;
    empty["text"] = "";
    auto inserted = base;
    inserted["delivery"]["message"] = "ready";
    auto error = base;
    error["phase"] = "error";
    // Each copy changes one condition of the pending base, so each condition is shown to matter by
    // itself. The idle value has neither text nor delivery and must simply give false.
    for (const auto& value : {copied, empty, inserted, error, json{{"phase", "idle"}}}) {
        EXPECT_FALSE(voxlet::dictation::manual_copy_pending(snapshot(value))) << value.dump();
    }
    auto copied_not_boolean = base;
    // Only a boolean true counts as copied; the string "true" does not, so the text is still
    // offered.
    copied_not_boolean["delivery"]["copied"] = "true";
    EXPECT_TRUE(voxlet::dictation::manual_copy_pending(snapshot(copied_not_boolean)));
}

class PublishSnapshot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(t.start());
        auto overlay = t.fakes.shell.window("overlay");
        overlay.monitor = voxlet::platform::Monitor{0, 0, 1920, 1040, 1.0};
        t.fakes.shell.set_window("overlay", overlay);
        // A second monitor to the right of the overlay's own, so the x of a placement tells which
        // of the two was used.
        t.fakes.shell.set_pointer_monitor(voxlet::platform::Monitor{1920, 0, 1280, 1000, 1.0});
        // Drops what starting the app sent, so event counts begin at zero.
        t.fakes.shell.clear_events();
    }
    void publish(const json& value) {
        voxlet::dictation::publish_snapshot(*t.application, t.settings(), t.dictation(),
                                            snapshot(value));
        t.fakes.shell.run_ui();
    }
    TestApp t;
};

TEST_F(PublishSnapshot, TitlesPlacementAndEvents) {
    publish({{"phase", "connecting"}, {"request_id", "r"}});
    auto overlay = t.fakes.shell.window("overlay");
    EXPECT_TRUE(overlay.visible);
    // 1920 + (1280 - 360) / 2 = 2380 on the pointer's monitor; the overlay's own would give 780.
    EXPECT_EQ(overlay.x, 1920 + 460) << "connecting follows the pointer's monitor";
    EXPECT_EQ(overlay.y, 1000 - 76 - 32);

    publish({{"phase", "recording"}, {"request_id", "r"}, {"max_seconds", 120}});
    overlay = t.fakes.shell.window("overlay");
    EXPECT_EQ(overlay.x, 780) << "later phases stay on the overlay's own monitor";
    EXPECT_EQ(t.fakes.shell.window("main").title, "Voxlet \u00b7 Recording");
    publish({{"phase", "uploading"}});
    EXPECT_EQ(t.fakes.shell.window("main").title, "Voxlet \u00b7 Sending dictation");
    publish({{"phase", "transcribing"}, {"id", "d"}});
    EXPECT_EQ(t.fakes.shell.window("main").title, "Voxlet \u00b7 Transcribing");
    publish({{"phase", "idle"}});
    EXPECT_EQ(t.fakes.shell.window("main").title, "Voxlet");
    EXPECT_FALSE(t.fakes.shell.window("overlay").visible);

    const auto events = t.fakes.shell.events_named("dictation-state");
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[1].payload["max_seconds"], 120);
    // Five snapshots, five events, five steps of the sequence: idle counts like the others. None
    // was a success, so there is no last result.
    EXPECT_EQ(t.dictation().snapshot_sequence.load(), 5u);
    EXPECT_FALSE(t.dictation().last_result.get());
}

TEST_F(PublishSnapshot, ErrorHidesTheOverlayLaterUnlessSomethingNewerCame) {
    publish({{"phase", "error"}, {"message", "Something failed."}});
    EXPECT_TRUE(t.fakes.shell.window("overlay").visible);
    // The hide is posted after a delay, so this waits up to five seconds for it and then runs it.
    ASSERT_TRUE(t.fakes.shell.run_ui_when_posted(std::chrono::seconds(5)));
    EXPECT_FALSE(t.fakes.shell.window("overlay").visible);
    EXPECT_EQ(as_json(t.dictation().current_snapshot.get())["phase"], "error")
        << "the hide changes no state";

    // The hide of an error is stale once a new dictation was published.
    voxlet::dictation::publish_snapshot(*t.application, t.settings(), t.dictation(),
                                        snapshot({{"phase", "error"}, {"message", "x"}}));
    // Published directly and not through publish(), so that the error is already outdated before
    // any of its UI work runs.
    voxlet::dictation::publish_snapshot(*t.application, t.settings(), t.dictation(),
                                        snapshot({{"phase", "connecting"}, {"request_id", "r"}}));
    t.fakes.shell.run_ui();
    // Has to return true: the old hide did arrive and was ignored. Without this wait, the overlay
    // could be visible merely because the hide was still to come.
    ASSERT_TRUE(t.fakes.shell.run_ui_when_posted(std::chrono::seconds(5)));
    EXPECT_TRUE(t.fakes.shell.window("overlay").visible);
}

TEST_F(PublishSnapshot, SuccessBecomesTheLastResult) {
    const json delivered{
        {"phase", "success"},
        {"text", "hi"},
        {"id", "d"},
        {"billed_seconds", nullptr},
        {"delivery", {{"inserted", true}, {"copied", false}, {"message", "ready"}}}};
    publish(delivered);
    // The whole snapshot is kept, including the null billed_seconds, and not just its text.
    EXPECT_EQ(as_json(t.dictation().last_result.get()), delivered);
    // The unexpanded height at scale 1, as in the placement cases; 256 would be the expanded one.
    EXPECT_EQ(t.fakes.shell.window("overlay").height, 76);
    ASSERT_TRUE(t.fakes.shell.run_ui_when_posted(std::chrono::seconds(5)));
    EXPECT_FALSE(t.fakes.shell.window("overlay").visible);
}

// Showing, moving and titling windows may all fail, yet the page must still learn the new phase,
// and exactly once.
TEST_F(PublishSnapshot, WindowFailuresDoNotStopTheEvent) {
    t.fakes.shell.fail_window_operations(true);
    publish({{"phase", "recording"}, {"request_id", "r"}, {"max_seconds", 3}});
    EXPECT_EQ(t.fakes.shell.events_named("dictation-state").size(), 1u);
}

} // namespace
