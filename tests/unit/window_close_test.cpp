/*
 * Checks who handles a request to close a window: for the main window the program hides it and
 * runs on, while the overlay's closing is left to the shell.
 */
#include "support/test_app.h"

using voxlet::testing::TestApp;

TEST(WindowClose, MainWindowIsHiddenInsteadOfClosedAndTheProgramRunsOn) {
    TestApp t;
    ASSERT_TRUE(t.start());
    auto& shell = t.fakes.shell;
    ASSERT_TRUE(shell.window("main").visible);

    // True means the request was dealt with here, so the shell must not close the window; false
    // lets it go ahead.
    EXPECT_TRUE(voxlet::program::on_close_requested(*t.application, "main"));
    EXPECT_FALSE(shell.window("main").visible);
    EXPECT_TRUE(shell.has_window("main"));
    EXPECT_FALSE(shell.exit_status());

    // The tray's "Open Voxlet" brings it back.
    voxlet::program::on_tray_item(*t.composed, "show");
    EXPECT_TRUE(shell.window("main").visible);
    EXPECT_TRUE(shell.window("main").focused);
}

TEST(WindowClose, OtherWindowsCloseAsUsual) {
    TestApp t;
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(t.fakes.shell.show("overlay"));
    EXPECT_FALSE(voxlet::program::on_close_requested(*t.application, "overlay"));
    EXPECT_TRUE(t.fakes.shell.window("overlay").visible) << "the shell closes it, not the core";
}
