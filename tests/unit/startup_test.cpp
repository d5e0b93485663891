/*
 * Starts the program on fake platform services and checks what start-up leaves in its state, its
 * windows and its tray. A test arranges files and fakes before calling start(), because start-up
 * is when they are read, and then looks at the state or the fakes. Bad saved data costs just the
 * value it held, while a missing settings folder, a failed tray or an unreadable certificate file
 * ends start-up with an error. The Lifecycle tests go on from a running program and drive it
 * through the tray handler, a second launch and commands.
 */
#include "shortcuts/accelerator.h"
#include "support/test_app.h"

#include <fstream>

using nlohmann::json;
using voxlet::testing::TestApp;

namespace {

// Creates the parent folders first, since the tests write before the program has started. The
// stream is a temporary, so it is flushed and closed by the end of the statement and the text is
// on disk when start() reads it.
void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << text;
}

TEST(Startup, PendingDictationIdNeedsExactly32HexDigits) {
    struct Case {
        std::string content;
        std::optional<std::string> expected;
    };
    // Mixes lower and upper case, so both count as hex digits: 10 + 6 + 6 + 10 characters make the
    // 32.
    const std::string id = "0123456789abcdefABCDEF0123456789";
    const std::vector<Case> cases{
        {json{{"id", id}}.dump(), id},
        {json{{"id", id.substr(1)}}.dump(), std::nullopt},       // 31
        {json{{"id", id + "0"}}.dump(), std::nullopt},           // 33
        {json{{"id", "g" + id.substr(1)}}.dump(), std::nullopt}, // not hex
        {json{{"id", 12}}.dump(), std::nullopt},
        {json{{"other", id}}.dump(), std::nullopt},
        {"{not json", std::nullopt},
        {json::array({id}).dump(), std::nullopt},
    };
    // The id is read during start-up, so a case needs its own app and its own file. The ASSERT
    // matters as much as the id: a damaged file must leave the id empty without stopping the
    // program.
    for (const auto& c : cases) {
        TestApp t;
        write_file(t.settings_folder() / "pending-result.json", c.content);
        ASSERT_TRUE(t.start());
        EXPECT_EQ(t.dictation().pending_id.get(), c.expected) << c.content;
    }
    // With no file at all the id is empty as well, and start-up still succeeds.
    TestApp none;
    ASSERT_TRUE(none.start());
    EXPECT_FALSE(none.dictation().pending_id.get());
}

TEST(Startup, AutostartComesFromTheLoginRegistrationNotTheFile) {
    // The file says true in every case, so the first one shows it being overruled by a missing
    // registration. In the last one the registration exists but cannot be read, which counts as
    // off.
    for (const auto& [registered, fail_read, expected] : std::vector<std::tuple<bool, bool, bool>>{
             {false, false, false}, {true, false, true}, {true, true, false}}) {
        TestApp t;
        // The output value is there to prove that the file was read: a rejected file could also
        // give autostart false, but not Manual.
        const std::string text = "{\"autostart\": true, \"output\": \"manual\"}";
        write_file(t.settings_folder() / "preferences.json", text);
        t.fakes.autostart.registered = registered;
        t.fakes.autostart.fail_read = fail_read;
        ASSERT_TRUE(t.start());
        const auto settings = t.settings().values.get();
        EXPECT_EQ(settings.autostart, expected);
        EXPECT_EQ(settings.output, voxlet::settings::Output::Manual);
        // Compared as raw text, so even writing back the same settings in another layout would
        // fail here.
        std::ifstream in(t.settings_folder() / "preferences.json");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text)
            << "start-up never rewrites the file";
    }
}

TEST(Startup, BuildsTrayShortcutAndOverlayFocusRule) {
    TestApp t;
    ASSERT_TRUE(t.start());
    EXPECT_EQ(t.fakes.tray.tooltip, "Voxlet");
    // An ASSERT, because the next line indexes the items and a shorter menu would be read out of
    // bounds.
    ASSERT_EQ(t.fakes.tray.items.size(), 4u);
    EXPECT_EQ(t.fakes.tray.items[2].text, "Preferences\u2026");
    EXPECT_FALSE(t.fakes.shell.window("overlay").focusable);
    EXPECT_TRUE(t.fakes.shell.window("main").visible);
    EXPECT_EQ(
        voxlet::shortcuts::to_json(t.composed->shortcuts.status.get()),
        (json{{"available", true}, {"description", "Control+Alt+Space"}, {"wayland", false}}));
}

TEST(Startup, FailuresThatEndStartUpAndOnesThatDoNot) {
    TestApp no_folder;
    no_folder.fakes.paths.folder.reset();
    auto failed = no_folder.start();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "Could not find the settings folder.");
    // The error comes back from start(), and composed stays empty, so code that runs after a
    // failed start must not use it.
    EXPECT_FALSE(no_folder.composed) << "no application is made to serve commands";

    TestApp no_tray;
    no_tray.fakes.tray.fail_build = true;
    EXPECT_FALSE(no_tray.start());

    TestApp shortcut_taken;
    // Takes the combination that a default start registers, so registration fails while the rest
    // of start-up goes on.
    shortcut_taken.fakes.shortcuts.taken =
        voxlet::shortcuts::parse_accelerator("Control+Alt+Space");
    ASSERT_TRUE(shortcut_taken.start());
    // The comparison covers the whole object: unlike the status of a working shortcut, this one
    // carries no "wayland" key.
    EXPECT_EQ(
        voxlet::shortcuts::to_json(shortcut_taken.composed->shortcuts.status.get()),
        (json{
            {"available", false},
            {"description",
             "This shortcut is already in use or unavailable. Choose a different combination."}}));
    // The failure is kept in the status for whoever asks; no event announces it during start-up.
    EXPECT_TRUE(shortcut_taken.fakes.shell.events_named("shortcut-state").empty());

    TestApp window_failures;
    // Launching at login makes start-up hide the main window, so this run meets the failing window
    // operations and must still succeed.
    window_failures.fakes.shell.fail_window_operations(true);
    EXPECT_TRUE(window_failures.start(voxlet::program::LaunchOptions{.at_login = true}));
}

// A development CA file that cannot be read leaves nothing to trust the service with: composing
// the program fails with its sentence (main reports it and exits non-zero) instead of making an
// application whose every request would fail.
TEST(Startup, AnUnreadableCertificateAuthorityFileRefusesToStart) {
    const voxlet::testing::TempFolder folder;
    write_file(folder.path() / "not-a-certificate.pem", "not a certificate\n");
    voxlet::platform::FakePlatform fakes(folder.path() / "settings");
    voxlet::app::Runtime runtime{1, 1};
    // Three ways to be unreadable: no such file, a file without a certificate in it, and a folder
    // in place of a file.
    for (const auto& file :
         {folder.path() / "missing.pem", folder.path() / "not-a-certificate.pem", folder.path()}) {
        // Calls make_app directly, because the certificate path travels in the service addresses.
        // The one runtime serves the three attempts and is shut down after the last.
        const auto made = voxlet::program::make_app(
            fakes.facilities(), runtime.executor(), runtime.blocking_executor(),
            voxlet::app::Timings{},
            voxlet::app::ServiceAddresses{"https://api.example.test", "https://site.example.test",
                                          file.string()});
        ASSERT_FALSE(made.has_value()) << file;
        EXPECT_EQ(made.error().text(),
                  "The extra certificate authority file " + file.string() + " could not be read.");
    }
    runtime.shutdown();
}

TEST(Startup, LaunchAtLoginHidesTheMainWindow) {
    // Unknown arguments are skipped, but the flag itself must match exactly: other capitals or an
    // attached value do not count.
    EXPECT_TRUE(voxlet::program::parse_launch_arguments({"--other", "--autostart"}).at_login);
    EXPECT_FALSE(
        voxlet::program::parse_launch_arguments({"--Autostart", "--autostart=1"}).at_login);
    TestApp t;
    ASSERT_TRUE(t.start(voxlet::program::parse_launch_arguments({"--autostart"})));
    EXPECT_FALSE(t.fakes.shell.window("main").visible);
}

TEST(Lifecycle, QuitCancelsTheDictationAndEndsTheLoop) {
    TestApp t;
    ASSERT_TRUE(t.start());
    // Stands in for a running dictation. The test keeps its own reference, so the flags can be
    // read even if quitting drops the one in the state.
    auto active = std::make_shared<voxlet::dictation::ActiveDictation>();
    t.dictation().active.set(active);
    t.fakes.tray.handler("quit");
    EXPECT_TRUE(active->stop->load());
    EXPECT_TRUE(active->cancelled.load());
    EXPECT_EQ(t.fakes.shell.exit_status(), 0);
}

TEST(Lifecycle, TrayItemsAndSecondInstance) {
    TestApp t;
    ASSERT_TRUE(t.start());
    // Hidden first, so that an unknown or idle tray item that wrongly showed the window would be
    // noticed.
    t.fakes.shell.hide("main");
    t.fakes.tray.handler("unknown");
    t.fakes.tray.handler("cancel"); // nothing active: nothing happens
    EXPECT_FALSE(t.fakes.shell.window("main").visible);
    t.fakes.tray.handler("show");
    EXPECT_TRUE(t.fakes.shell.window("main").visible);

    t.fakes.shell.hide("main");
    // Edits a copy of the window's state and stores it back to make the window both hidden and
    // minimized. A second launch undoes just the hiding, while open_settings further down also
    // undoes the minimizing.
    auto main = t.fakes.shell.window("main");
    main.minimized = true;
    t.fakes.shell.set_window("main", main);
    voxlet::program::on_second_instance(*t.composed, {});
    EXPECT_TRUE(t.fakes.shell.window("main").visible);
    EXPECT_TRUE(t.fakes.shell.window("main").minimized) << "a second launch does not restore";

    ASSERT_TRUE(t.call("open_settings"));
    EXPECT_FALSE(t.fakes.shell.window("main").minimized);
    EXPECT_EQ(t.fakes.shell.events_named("open-settings").size(), 1u);
    t.fakes.shell.fail_window_operations(true);
    EXPECT_EQ(t.call("open_settings").error().text(), "Could not open settings.");
}

} // namespace
