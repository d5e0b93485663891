/*
 * Checks how arguments become control commands and how a second launch passes such a command to
 * the program that already runs. The first test calls the parser alone. The others start a
 * TestApp, hand arguments to on_second_instance and read the effect from the fake shell or from
 * the flags of an ActiveDictation that the test put in place.
 */
#include "program/command_line_control.h"
#include "program/lifecycle.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

using voxlet::program::control_command;
using voxlet::program::ControlCommand;
using voxlet::program::on_second_instance;
using voxlet::testing::TestApp;

namespace {

TEST(CommandLineControl, ReadsTheFirstControlArgument) {
    EXPECT_EQ(control_command({"--toggle"}), ControlCommand::Toggle);
    // --autostart is no control argument and is passed over; of the two left the earlier one wins,
    // so the answer is Cancel and not Start.
    EXPECT_EQ(control_command({"--autostart", "--cancel", "--start"}), ControlCommand::Cancel);
    EXPECT_EQ(control_command({"--stop"}), ControlCommand::Stop);
    EXPECT_EQ(control_command({"--start"}), ControlCommand::Start);
    EXPECT_EQ(control_command({"--quit"}), ControlCommand::Quit);
    // The dashes and the lower case both matter, so none of these three words gives a command.
    EXPECT_FALSE(control_command({"--autostart", "toggle", "--Toggle"}));
}

TEST(CommandLineControl, ASecondLaunchControlsTheDictationWithoutShowingTheWindow) {
    TestApp t;
    ASSERT_TRUE(t.start());
    // The window is hidden first so that a toggle that showed it would be noticed, and the events
    // of the start are dropped so that front() below belongs to the toggle.
    t.fakes.shell.hide("main");
    t.fakes.shell.clear_events();
    ASSERT_TRUE(on_second_instance(*t.composed, {{"--toggle"}, "/"}));
    const auto states = t.fakes.shell.events_named("dictation-state");
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front().payload["phase"], "connecting")
        << "a toggle without a dictation starts";
    EXPECT_FALSE(t.fakes.shell.window("main").visible);

    // A dictation that runs (put in place by hand, so it cannot end meanwhile).
    t.dictation().active.set(nullptr);
    auto active = std::make_shared<voxlet::dictation::ActiveDictation>();
    t.dictation().active.set(active);
    ASSERT_TRUE(on_second_instance(*t.composed, {{"--toggle"}, "/"}));
    EXPECT_TRUE(active->stop->load()) << "a toggle during a dictation stops it";
    EXPECT_FALSE(active->cancelled.load());
    ASSERT_TRUE(on_second_instance(*t.composed, {{"--cancel"}, "/"}));
    EXPECT_TRUE(active->cancelled.load());
}

TEST(CommandLineControl, ARefusedStartAnswersItsSentence) {
    TestApp t;
    ASSERT_TRUE(t.start());
    // A pending id alone refuses the start; no dictation has to run for it.
    t.dictation().pending_id.set(std::string(32, 'a'));
    const auto answer = on_second_instance(*t.composed, {{"--start"}, "/"});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text(),
              "Recover or discard the pending result before starting another recording.");
    EXPECT_TRUE(on_second_instance(*t.composed, {{"--stop"}, "/"})) << "nothing to stop is fine";
}

TEST(CommandLineControl, ASecondLaunchWithQuitEndsTheRunningProgramAndItsDictation) {
    TestApp t;
    ASSERT_TRUE(t.start());
    auto active = std::make_shared<voxlet::dictation::ActiveDictation>();
    t.dictation().active.set(active);
    ASSERT_TRUE(on_second_instance(*t.composed, {{"--quit"}, "/"}));
    EXPECT_TRUE(active->cancelled.load()) << "the dictation is cancelled, not delivered";
    EXPECT_TRUE(active->program_ending.load());
    EXPECT_EQ(t.fakes.shell.exit_status(), 0);
}

} // namespace
