// Typing and the shortcut through the desktop portal of a real KDE Plasma session (started by
// scripts/peers/with-kde), with KDE's own portal backend and kwin's keyboard and shortcuts.
#include "kde_session.h"
#include "platform/linux/clipboard_paste_wayland.h"
#include "platform/linux/global_shortcuts_portal.h"
#include "platform/linux/keyboard_portal.h"
#include "shortcuts/accelerator.h"
#include "support/desktop_session.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <iostream>
#include <linux/input-event-codes.h>
#include <mutex>
#include <thread>

namespace voxlet::testing {
namespace {

const std::string no_keys =
    "The desktop bound no keys to Voxlet's shortcut. Choose them for Voxlet in the desktop's "
    "keyboard settings, or bind voxlet --start to a key press and voxlet --stop to its release "
    "there.";
const std::string not_in_layout =
    "The keyboard layout in use cannot type every character of the text, so none of it was typed.";

struct LayoutCase {
    const char* name;
    std::string text;
    bool us; // the US layout types it whole; otherwise none of it is typed
    bool de;
};

const LayoutCase layout_cases[] = {
    // First after the session's start, where the desktop once read keys in the US layout.
    {"a leading z and y", "zebra yak", true, true},
    {"ASCII", "Hello, World! 0123456789 ()[]{}<>@#$%&*_+=|\\/?~'\";:-", true, true},
    {"umlauts and sharp s", "Gr\u00fc\u00dfe, \u00c4rger, \u00d6l, \u00dcbel", false, true},
    {"the euro", "5 \u20ac", false, true},
    {"typographic quotes and dashes", "\u201equoted\u201c \u2013 and \u2014", false, true},
    {"accented capitals", "\u00c9cole \u00c0 \u00c7a", false, false},
    {"CJK", "\u4e2d\u6587", false, false},
    {"emoji", "ok \U0001F600", false, false},
    {"tabs", "col1\tcol2", true, true},
    {"line breaks", "one\ntwo\r\nthree", true, true},
};

std::string arrives_as(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string clipboard() {
    return shell("timeout 5 wl-paste --no-newline");
}

// The layout in use, and whether the clipboard is lent for what it cannot type.
struct TypingWay {
    std::uint32_t layout;
    bool paste;
};

class KdeTyping : public ::testing::TestWithParam<TypingWay> {
protected:
    void TearDown() override { use_layout(0); }
    TempFolder folder;
};

TEST_P(KdeTyping, EveryTextArrivesWholeInOrderOrNotAtAll) {
    const bool german = GetParam().layout == 1;
    use_layout(GetParam().layout);
    auto connection = PortalConnection::create();
    ASSERT_TRUE(connection);
    auto wayland = platform::WaylandConnection::create();
    ASSERT_TRUE(wayland);
    std::unique_ptr<platform::PasteClipboard> paste;
    if (GetParam().paste) {
        auto lent = platform::WaylandPasteClipboard::create(**wayland);
        ASSERT_TRUE(lent) << lent.error().text();
        paste = std::move(*lent);
        // The person's own clipboard, which a paste must leave as it was.
        ASSERT_EQ(std::system("printf 'kept words' | wl-copy"), 0);
        ASSERT_TRUE(eventually([] { return clipboard() == "kept words"; }));
    }
    TextTarget target;
    ASSERT_TRUE(target.focused());
    auto keyboard = platform::PortalKeyboard::create(**connection, folder.path() / "token", {},
                                                     std::move(paste));
    ASSERT_TRUE(keyboard) << keyboard.error().text();
    std::string expected;
    for (const auto& c : layout_cases) {
        const auto typed = (*keyboard)->type_text(c.text);
        if (GetParam().paste || (german ? c.de : c.us)) {
            EXPECT_TRUE(typed) << c.name << ": " << (typed ? "" : typed.error().text());
            expected += arrives_as(c.text);
        } else {
            ASSERT_FALSE(typed) << c.name;
            EXPECT_EQ(typed.error().text(), not_in_layout) << c.name;
        }
        const auto arrived = target.text_when(expected);
        EXPECT_EQ(arrived, expected) << c.name;
        expected = arrived;
        if (GetParam().paste) {
            EXPECT_EQ(clipboard(), "kept words") << c.name;
        }
    }
    // No key stays held: a last key typed alone arrives once, not repeated.
    ASSERT_TRUE((*keyboard)->type_text("."));
    expected += ".";
    EXPECT_EQ(target.text_when(expected), expected);
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // longer than the key repeat delay
    EXPECT_EQ(target.text(), expected);
}

INSTANTIATE_TEST_SUITE_P(Ways, KdeTyping,
                         ::testing::Values(TypingWay{0, false}, TypingWay{1, false},
                                           TypingWay{0, true}, TypingWay{1, true}),
                         [](const ::testing::TestParamInfo<TypingWay>& way) {
                             return std::string(way.param.layout == 0 ? "us" : "de") +
                                    (way.param.paste ? "_pasting_the_rest" : "_keys_only");
                         });

struct Heard {
    std::mutex mutex;
    std::vector<platform::ShortcutState> presses;
    std::vector<std::string> outcomes;
    template <typename T> T now(T Heard::*member) {
        const std::lock_guard lock(mutex);
        return this->*member;
    }
};

// The program's shortcut as one start of it makes it.
class ProgramShortcut {
public:
    explicit ProgramShortcut(Heard& heard, const std::string& combination = "Control+Alt+Space")
        : m_connection(PortalConnection::create().value()),
          m_shortcuts(platform::PortalGlobalShortcuts::create(*m_connection).value()) {
        m_shortcuts->set_binding_listener([&heard](const Result<std::string>& outcome) {
            const std::lock_guard lock(heard.mutex);
            heard.outcomes.push_back(outcome ? *outcome : "failed: " + outcome.error().text());
        });
        EXPECT_TRUE(m_shortcuts->register_shortcut(*shortcuts::parse_accelerator(combination),
                                                   [&heard](platform::ShortcutState state) {
                                                       const std::lock_guard lock(heard.mutex);
                                                       heard.presses.push_back(state);
                                                   }));
    }

private:
    std::unique_ptr<PortalConnection> m_connection;
    std::unique_ptr<platform::PortalGlobalShortcuts> m_shortcuts;
};

std::string outcome_after(Heard& heard, std::size_t count) {
    EXPECT_TRUE(eventually([&] { return heard.now(&Heard::outcomes).size() > count; },
                           std::chrono::seconds(20)));
    const auto outcomes = heard.now(&Heard::outcomes);
    return outcomes.size() > count ? outcomes[count] : std::string("nothing");
}

// The test's own keys press the combination and let it go; the program hears a press, then a
// release.
void expect_press_and_release(Heard& heard, PhysicalKeys& keys,
                              std::initializer_list<int> combination) {
    using platform::ShortcutState;
    const auto before = heard.now(&Heard::presses).size();
    keys.press(combination);
    EXPECT_TRUE(eventually([&] { return heard.now(&Heard::presses).size() > before; },
                           std::chrono::seconds(10)));
    keys.release(combination);
    EXPECT_TRUE(eventually([&] { return heard.now(&Heard::presses).size() > before + 1; },
                           std::chrono::seconds(10)));
    const auto presses = heard.now(&Heard::presses);
    ASSERT_EQ(presses.size(), before + 2);
    EXPECT_EQ(presses[before], ShortcutState::Pressed);
    EXPECT_EQ(presses[before + 1], ShortcutState::Released);
}

TEST(KdeShortcut, AKeyTheDesktopAlreadyUsesBindsNothingAndSaysSo) {
    // Alt+F4 closes the window in kwin's own shortcuts. In a session of its own (see the suite's
    // CMakeLists.txt): the desktop keeps an action's keys, none included, for its next sessions.
    Heard heard;
    ProgramShortcut shortcut(heard, "Alt+F4");
    EXPECT_EQ(outcome_after(heard, 0), "failed: " + no_keys);
}

// One start of the program, run in a process of its own by the test below: it binds the
// shortcut, prints the desktop's outcome and each press and release, and ends after a release.
TEST(KdeShortcut, DISABLED_OneStartOfTheProgram) {
    Heard heard;
    ProgramShortcut shortcut(heard);
    std::cout << "outcome: " << outcome_after(heard, 0) << std::endl;
    (void)eventually([&] { return heard.now(&Heard::presses).size() >= 2; },
                     std::chrono::seconds(20));
    for (const auto state : heard.now(&Heard::presses)) {
        std::cout << "press: "
                  << (state == platform::ShortcutState::Pressed ? "pressed" : "released")
                  << std::endl;
    }
}

// The next line of a start of the program that begins with `prefix`, without it.
std::string line_of(ReportingWindow& start, const std::string& prefix) {
    while (const auto line = start.next_line(std::chrono::seconds(20))) {
        if (line->starts_with(prefix)) {
            return line->substr(prefix.size());
        }
    }
    return "nothing";
}

TEST(KdeShortcut, BindsPressesAndReleasesAndStillBindsAfterARestart) {
    TextTarget target;
    ASSERT_TRUE(target.focused());
    PhysicalKeys keys;
    ASSERT_TRUE(keys.ready());
    for (int start = 0; start < 2; ++start) {
        ReportingWindow program(std::filesystem::read_symlink("/proc/self/exe"),
                                {"--gtest_also_run_disabled_tests",
                                 "--gtest_filter=KdeShortcut.DISABLED_OneStartOfTheProgram"});
        EXPECT_EQ(line_of(program, "outcome: "), "Ctrl+Alt+Space") << "start " << start;
        keys.press({KEY_LEFTCTRL, KEY_LEFTALT, KEY_SPACE});
        keys.release({KEY_SPACE, KEY_LEFTALT, KEY_LEFTCTRL});
        EXPECT_EQ(line_of(program, "press: "), "pressed") << "start " << start;
        EXPECT_EQ(line_of(program, "press: "), "released") << "start " << start;
    }
}

TEST(KdeShortcut, FollowsATriggerChangedInTheDesktopsSettings) {
    TextTarget target;
    ASSERT_TRUE(target.focused());
    PhysicalKeys keys;
    ASSERT_TRUE(keys.ready());
    Heard heard;
    ProgramShortcut shortcut(heard);
    ASSERT_EQ(outcome_after(heard, 0), "Ctrl+Alt+Space");

    // Another key for the action, set as the keyboard settings set it: Ctrl+Alt+D.
    ASSERT_TRUE(set_keys_in_desktop_settings({0x0C000044}));
    EXPECT_EQ(outcome_after(heard, 1), "Ctrl+Alt+D");
    expect_press_and_release(heard, keys, {KEY_LEFTCTRL, KEY_LEFTALT, KEY_D});

    // Keys removed there leave the shortcut unavailable, with the way to bind it.
    ASSERT_TRUE(set_keys_in_desktop_settings({}));
    EXPECT_EQ(outcome_after(heard, 2), "failed: " + no_keys);
}

} // namespace
} // namespace voxlet::testing
