/*
 * Checks the path of a settings record from JSON to Settings and on to the file and back. Decoding
 * judges the shape of a record: its members, their types and their number. Validation then judges
 * the values and answers with the sentence of the first check that fails. The file tests cover the
 * exact text written, the fallback to defaults on loading and the replacement of an existing file.
 */
#include "settings/settings_codec.h"
#include "settings/settings_file.h"
#include "settings/settings_validation.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

#include <fstream>

using nlohmann::json;
using voxlet::settings::decode_settings;
using voxlet::settings::Settings;

namespace {

// One row of the validation table: the members to set on an otherwise empty record, and the
// sentence expected for them.
struct ValidationCase {
    const char* name;
    json changes;
    const char* sentence; // nullptr: valid
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValidationCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const ValidationCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsValidation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(SettingsValidation, FirstFailingCheckAnswers) {
    const auto& c = GetParam();
    // The record holds just the changed members and decoding fills in defaults for the rest, so a
    // refusal can only come from what the case changed.
    json record = json::object();
    for (const auto& [key, value] : c.changes.items()) {
        record[key] = value;
    }
    auto decoded = decode_settings(record);
    // Decoding must accept the bad values too. "Hold" is a string in the right place, so it
    // decodes, and it is validation that refuses it.
    ASSERT_TRUE(decoded) << decoded.error().text();
    // An empty result means the settings are valid; otherwise it holds the sentence to show.
    const auto invalid = voxlet::settings::validate_settings(*decoded);
    if (c.sentence == nullptr) {
        EXPECT_FALSE(invalid) << invalid->text();
    } else {
        ASSERT_TRUE(invalid);
        EXPECT_EQ(invalid->text(), c.sentence);
    }
}

constexpr const char* bad_shortcut = "Choose a valid shortcut such as Control+Alt+Space.";
constexpr const char* bad_mode = "Choose a supported recording mode and output.";
constexpr const char* bad_language = "Choose a supported language code.";
// Shared by the interface language and the microphone name; a bad dictation language has a
// sentence of its own.
constexpr const char* bad_other = "Invalid language or microphone setting.";

// Cases with two bad members pin the order of the checks: shortcut before mode, and mode before
// language. The microphone pair sits on either side of the limit, with 500 bytes accepted and 501
// refused. The last argument turns each case's name into part of the test's name, so names must be
// unique and use just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsValidation,
    ::testing::Values(
        ValidationCase{"defaults", json::object(), nullptr},
        ValidationCase{"shortcut_unparsable", {{"shortcut", "Control+Alt+Nothing"}}, bad_shortcut},
        ValidationCase{"shortcut_empty", {{"shortcut", ""}}, bad_shortcut},
        ValidationCase{"shortcut_lower_case_names", {{"shortcut", "control+alt+space"}}, nullptr},
        ValidationCase{"shortcut_settings_page_form",
                       {{"shortcut", "Command+Control+Alt+Shift+ArrowLeft"}},
                       nullptr},
        ValidationCase{"shortcut_function_key", {{"shortcut", "Alt+F12"}}, nullptr},
        ValidationCase{"mode_capitalised", {{"mode", "Hold"}}, bad_mode},
        ValidationCase{"mode_toggle", {{"mode", "toggle"}}, nullptr},
        ValidationCase{"output_longer_word", {{"output", "inserted"}}, bad_mode},
        ValidationCase{"output_manual", {{"output", "manual"}}, nullptr},
        ValidationCase{
            "shortcut_checked_before_mode", {{"shortcut", "x+"}, {"mode", "nope"}}, bad_shortcut},
        ValidationCase{"language_two_letters", {{"language", "de"}}, nullptr},
        ValidationCase{"language_three_letters", {{"language", "deu"}}, nullptr},
        ValidationCase{"language_one_letter", {{"language", "d"}}, bad_language},
        ValidationCase{"language_region", {{"language", "en-US"}}, bad_language},
        ValidationCase{"language_upper_case", {{"language", "EN"}}, bad_language},
        ValidationCase{"language_auto_blank", {{"language", "auto "}}, bad_language},
        ValidationCase{"language_capital_auto", {{"language", "Auto"}}, bad_language},
        ValidationCase{"ui_language_upper", {{"ui_language", "EN"}}, bad_other},
        ValidationCase{"ui_language_fr", {{"ui_language", "fr"}}, bad_other},
        ValidationCase{"ui_language_de", {{"ui_language", "de"}}, nullptr},
        ValidationCase{"microphone_500_bytes", {{"microphone", std::string(500, 'm')}}, nullptr},
        ValidationCase{"microphone_501_bytes", {{"microphone", std::string(501, 'm')}}, bad_other},
        ValidationCase{
            "mode_checked_before_language", {{"mode", "x"}, {"language", "X"}}, bad_mode}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SettingsShortcutLength, HundredBytesPassAndHundredOneFail) {
    // Blanks around names are allowed, so padding makes a valid combination of any length.
    Settings settings;
    // "Control+Alt+" has 12 bytes and "Space" has 5, hence the 17; 83 blanks bring the total to
    // 100.
    settings.shortcut = "Control+Alt+" + std::string(100 - 17, ' ') + "Space";
    ASSERT_EQ(settings.shortcut.size(), 100u);
    EXPECT_FALSE(voxlet::settings::validate_settings(settings));
    // Position 12 is just after the second plus sign, so the new blank joins the padding. The
    // combination still parses and its length is the sole reason for the refusal.
    settings.shortcut.insert(12, " ");
    ASSERT_EQ(settings.shortcut.size(), 101u);
    EXPECT_EQ(voxlet::settings::validate_settings(settings)->text(), bad_shortcut);
}

TEST(SettingsDecoding, ArrayFormAndDefaults) {
    // An array gives the members by position, in the order in which the file lists them. Most
    // values here differ from the defaults, so a swapped or skipped position shows.
    auto decoded = decode_settings(
        json::array({"Alt+F5", "toggle", "both", "fr", false, true, "Mic", "de", true}));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->shortcut, "Alt+F5");
    EXPECT_EQ(decoded->mode, voxlet::settings::Mode::Toggle);
    EXPECT_EQ(decoded->output, voxlet::settings::Output::Both);
    EXPECT_EQ(decoded->language, "fr");
    EXPECT_FALSE(decoded->sounds);
    EXPECT_TRUE(decoded->autostart);
    EXPECT_EQ(decoded->microphone, "Mic");
    EXPECT_EQ(decoded->ui_language, "de");
    EXPECT_TRUE(decoded->wayland_shortcut_enabled);

    // An array may stop early; the members it doesn't reach get their defaults.
    auto shorter = decode_settings(json::array({"Alt+F5"}));
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->mode, voxlet::settings::Mode::Hold);

    // There are nine members, so a tenth element refuses the array. The first nine have the right
    // types, and an unknown mode or output word does not stop decoding.
    EXPECT_FALSE(decode_settings(json::array({"a", "b", "c", "d", true, true, "e", "f", true, 1})));
}

TEST(SettingsDecoding, UnknownMemberOrWrongTypeRefusesTheRecord) {
    EXPECT_FALSE(decode_settings(json{{"mode", "hold"}, {"theme", "dark"}}));
    EXPECT_FALSE(decode_settings(json{{"sounds", "yes"}}));
    EXPECT_FALSE(decode_settings(json{{"shortcut", 5}}));
    // A null is a wrong type, not a missing member, so it does not fall back to the default.
    EXPECT_FALSE(decode_settings(json{{"autostart", nullptr}}));
    EXPECT_FALSE(decode_settings(json::array({true})));
    EXPECT_FALSE(decode_settings(json("hold")));
    // A missing member is no error and takes its default.
    auto missing = decode_settings(json{{"mode", "toggle"}});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->ui_language, "auto");
    EXPECT_FALSE(missing->wayland_shortcut_enabled);
}

TEST(SettingsFile, TextIsPrettyInFileOrderWithoutTrailingNewline) {
    Settings settings;
    // The quotes in the name check that the writer escapes them.
    settings.microphone = "Desk \"Mic\"";
    EXPECT_EQ(voxlet::settings::settings_file_text(settings),
              "{\n"
              "  \"shortcut\": \"Control+Alt+Space\",\n"
              "  \"mode\": \"hold\",\n"
              "  \"output\": \"insert\",\n"
              "  \"language\": \"auto\",\n"
              "  \"sounds\": true,\n"
              "  \"autostart\": false,\n"
              "  \"microphone\": \"Desk \\\"Mic\\\"\",\n"
              "  \"ui_language\": \"auto\",\n"
              "  \"wayland_shortcut_enabled\": false\n"
              "}");
}

TEST(SettingsFile, LoadFallsBackToDefaultsAndLeavesTheFile) {
    voxlet::testing::TempFolder folder;
    const auto path = folder.path() / "preferences.json";
    // The output named in these records is not the default, so a loader that kept the readable
    // part of a broken record would fail the comparison with Settings{}.
    const std::vector<std::string> broken{
        "{\"mode\": \"Hold\", \"output\": \"clipboard\"}", // capitalised value: all defaults
        "{\"output\": \"clipboard\", \"extra\": 1}",       // extra member
        "{\"output\": \"clipboard\"",                      // not JSON
        "{\"output\": \"clipboard\"} {}",                  // two documents
        "",
    };
    for (const auto& text : broken) {
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before the load.
        std::ofstream(path, std::ios::trunc) << text;
        EXPECT_EQ(voxlet::settings::load_settings(path), Settings{}) << text;
        std::ifstream in(path);
        // Loading must not repair or overwrite a file it can't use: the user's text stays as it
        // was.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    }
    // The members stand in a different order from the one the writer uses; in an object the order
    // doesn't matter.
    std::ofstream(path, std::ios::trunc) << "{\"output\": \"clipboard\", \"mode\": \"toggle\"}";
    const auto loaded = voxlet::settings::load_settings(path);
    EXPECT_EQ(loaded.output, voxlet::settings::Output::Clipboard);
    EXPECT_EQ(loaded.mode, voxlet::settings::Mode::Toggle);
    EXPECT_EQ(loaded.ui_language, "auto");
    EXPECT_EQ(voxlet::settings::load_settings(folder.path() / "missing.json"), Settings{});
}

TEST(SettingsFile, WriteReplacesTheFileAndLeavesNoTemporary) {
    voxlet::testing::TempFolder folder;
    // The "nested" folder does not exist yet, so the first write has to create it and the second
    // one replaces a file already there.
    const auto path = folder.path() / "nested" / "preferences.json";
    Settings settings;
    settings.output = voxlet::settings::Output::Manual;
    ASSERT_TRUE(voxlet::settings::write_settings_file(settings, path));
    settings.output = voxlet::settings::Output::Both;
    ASSERT_TRUE(voxlet::settings::write_settings_file(settings, path));
    EXPECT_EQ(voxlet::settings::load_settings(path).output, voxlet::settings::Output::Both);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "nested" / "preferences.tmp"));

    // Unsupported has no valid word in the file. The writer refuses it with the validator's
    // sentence and leaves the previous file in place.
    settings.mode = voxlet::settings::Mode::Unsupported;
    auto refused = voxlet::settings::write_settings_file(settings, path);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), bad_mode);
    EXPECT_EQ(voxlet::settings::load_settings(path).output, voxlet::settings::Output::Both);
}

TEST(SettingsFile, FolderThatCannotBeCreated) {
    voxlet::testing::TempFolder folder;
    std::ofstream(folder.path() / "blocker") << "a file where a folder should be";
    // The parent of the path is a regular file, so no folder can be created there.
    auto written = voxlet::settings::write_settings_file(Settings{}, folder.path() / "blocker" /
                                                                         "preferences.json");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "Could not create the settings folder.");
}

} // namespace
