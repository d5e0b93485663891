/*
 * Drives the "save_settings" command through a started TestApp whose shell, shortcut, login
 * startup and path facilities are fakes. A save touches several places: the settings in memory,
 * preferences.json, the registered shortcut, login startup and the events sent to the windows. The
 * success test checks the file, the answer and the events together. The refusal tests make one
 * step fail and check that the others are back at, or never left, their earlier values.
 */
#include "settings/settings_codec.h"
#include "settings/settings_file.h"
#include "shortcuts/accelerator.h"
#include "support/test_app.h"

#include <fstream>

using nlohmann::json;
using voxlet::Result;
using voxlet::testing::TestApp;

namespace {

json saved_settings(TestApp& t) {
    return voxlet::settings::encode_settings(t.settings().values.get());
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SaveSettings : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(t.start()); }
    // The command takes a whole record, so this encodes the current settings and lays the changes
    // over them. A member the test doesn't mention keeps its stored value, and save({}) sends the
    // current record unchanged.
    Result<json> save(json changes) {
        json next = voxlet::settings::encode_settings(t.settings().values.get());
        for (const auto& [key, value] : changes.items()) {
            next[key] = value;
        }
        return t.call("save_settings", {{"settings", next}});
    }
    std::filesystem::path file() { return t.settings_folder() / "preferences.json"; }
    TestApp t;
};

TEST_F(SaveSettings, SavesWritesAndTellsTheWindows) {
    // Start from Granted, so that the Unknown expected further down can only come from the save
    // that changes the microphone.
    t.composed->permissions.microphone.set(voxlet::permissions::MicrophoneAccess::Granted);
    auto answer =
        save({{"output", "both"}, {"microphone", "USB Mic"}, {"wayland_shortcut_enabled", true}});
    ASSERT_TRUE(answer) << answer.error().text();
    EXPECT_EQ((*answer)["output"], "both");
    EXPECT_EQ((*answer)["wayland_shortcut_enabled"], false) << "the stored value always wins";
    EXPECT_EQ(voxlet::settings::load_settings(file()).microphone, "USB Mic");
    // The write goes through a temporary file beside the real one; none may stay behind after a
    // success.
    EXPECT_FALSE(std::filesystem::exists(t.settings_folder() / "preferences.tmp"));
    EXPECT_EQ(t.composed->permissions.microphone.get(),
              voxlet::permissions::MicrophoneAccess::Unknown);
    const auto settings_events = t.fakes.shell.events_named("settings-state");
    ASSERT_EQ(settings_events.size(), 1u);
    // The event carries the same record as the answer, including the members the command
    // overruled, so a window that did not ask for the save shows the same settings.
    EXPECT_EQ(settings_events[0].payload, *answer);
    EXPECT_EQ(t.fakes.shell.events_named("permission-state").size(), 1u);
    // The one registration counted here dates from the start of the app.
    EXPECT_EQ(t.fakes.shortcuts.registrations, 1) << "the same shortcut is not registered again";
}

TEST_F(SaveSettings, InvalidOrDuringADictationChangesNothing) {
    EXPECT_EQ(save({{"language", "EN"}}).error().text(), "Choose a supported language code.");
    // A bare record in the slot is enough to count as a running dictation; no session has to
    // exist.
    t.dictation().active.set(std::make_shared<voxlet::dictation::ActiveDictation>());
    // An unchanged record passes validation, so this refusal can only come from the running
    // dictation.
    EXPECT_EQ(save({}).error().text(), "Finish your dictation before changing settings.");
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_TRUE(t.fakes.shell.events_named("settings-state").empty());
}

TEST_F(SaveSettings, MalformedRecordIsAnArgumentError) {
    // Sent without the save helper, so the record holds just these two members and the unknown one
    // is the reason for the refusal.
    auto answer = t.call("save_settings", {{"settings", {{"mode", "hold"}, {"theme", "dark"}}}});
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().text().find("theme"), std::string::npos);
    EXPECT_FALSE(t.call("save_settings", {{"settings", "hold"}}));
}

TEST_F(SaveSettings, RefusedShortcutRestoresTheOldOne) {
    // The fake refuses exactly this combination. The output changes in the same save to show that
    // the valid part of a refused record is dropped too.
    t.fakes.shortcuts.taken = voxlet::shortcuts::parse_accelerator("Alt+F9");
    auto answer = save({{"shortcut", "Alt+F9"}, {"output", "manual"}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text(),
              "This shortcut is already in use or unavailable. Choose a different combination.");
    EXPECT_EQ(t.fakes.shortcuts.registered,
              voxlet::shortcuts::parse_accelerator("Control+Alt+Space"));
    EXPECT_EQ(saved_settings(t)["output"], "insert");
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(SaveSettings, RefusedLoginStartupRollsBackShortcutAndSettings) {
    t.fakes.autostart.fail_change = true;
    // The fake accepts Alt+F8, so login startup is the one step that fails, and the old shortcut
    // must be registered at the end.
    auto answer = save({{"autostart", true}, {"shortcut", "Alt+F8"}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text(),
              "Could not change login startup. Check your system permissions.");
    EXPECT_EQ(saved_settings(t)["autostart"], false);
    EXPECT_EQ(t.fakes.shortcuts.registered,
              voxlet::shortcuts::parse_accelerator("Control+Alt+Space"));
    // Ask through the command as well, since its answer must agree with the settings held in
    // memory.
    auto state = t.call("get_state");
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["settings"]["autostart"], false);
}

TEST_F(SaveSettings, FailedWriteRollsBackEverything) {
    // A file where the settings folder should be: the folder cannot be created.
    std::filesystem::remove_all(t.settings_folder());
    std::ofstream(t.settings_folder()) << "not a folder";
    auto answer = save({{"autostart", true}, {"shortcut", "Alt+F7"}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text(), "Could not create the settings folder.");
    EXPECT_FALSE(t.fakes.autostart.registered);
    EXPECT_EQ(t.fakes.shortcuts.registered,
              voxlet::shortcuts::parse_accelerator("Control+Alt+Space"));
    EXPECT_EQ(saved_settings(t)["shortcut"], "Control+Alt+Space");
    EXPECT_EQ(file_text(t.settings_folder()), "not a folder");

    // Without a folder path the save fails with a different sentence, and the settings in memory
    // must again stay as they were.
    t.fakes.paths.folder.reset();
    EXPECT_EQ(save({{"output", "manual"}}).error().text(), "Could not find the settings folder.");
    EXPECT_EQ(saved_settings(t)["output"], "insert");
}

TEST_F(SaveSettings, UnwritableTemporaryFileKeepsThePreviousFile) {
    // This save has to succeed first, so that there is a previous file to keep.
    ASSERT_TRUE(save({{"output", "manual"}}));
    const auto before = file_text(file());
    // A folder in the temporary file's place makes its write fail, even for root.
    std::filesystem::create_directories(t.settings_folder() / "preferences.tmp" / "x");
    EXPECT_EQ(save({{"output", "both"}}).error().text(), "Could not save settings.");
    EXPECT_EQ(file_text(file()), before);
    // Memory holds "manual", as the file does: the failed save changed neither.
    EXPECT_EQ(saved_settings(t)["output"], "manual");
}

} // namespace
