#include "platform/windows/global_shortcuts_hotkey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace voxlet::platform {
namespace {

shortcuts::Accelerator combination(std::string key, bool control = true, bool alt = true) {
    shortcuts::Accelerator accelerator;
    accelerator.control = control;
    accelerator.alt = alt;
    accelerator.key = std::move(key);
    return accelerator;
}

TEST(HotKeyOf, NamesBecomeVirtualKeysAndModifiersBecomeFlags) {
    const HKL layout = GetKeyboardLayout(0);
    struct Case {
        shortcuts::Accelerator accelerator;
        std::optional<HotKey> expected;
    };
    shortcuts::Accelerator everything = combination("F24");
    everything.super = true;
    everything.shift = true;
    const Case cases[] = {
        {combination("Space"), HotKey{MOD_CONTROL | MOD_ALT, VK_SPACE}},
        {everything, HotKey{MOD_WIN | MOD_CONTROL | MOD_ALT | MOD_SHIFT, VK_F24}},
        {combination("A", false, false), HotKey{0, 'A'}},
        {combination("7"), HotKey{MOD_CONTROL | MOD_ALT, '7'}},
        {combination("ArrowUp"), HotKey{MOD_CONTROL | MOD_ALT, VK_UP}},
        {combination("PageDown"), HotKey{MOD_CONTROL | MOD_ALT, VK_NEXT}},
        {combination("Plus"), HotKey{MOD_CONTROL | MOD_ALT, VK_OEM_PLUS}},
        {combination(","), HotKey{MOD_CONTROL | MOD_ALT, VK_OEM_COMMA}}, // a US layout here
        {combination("F25"), std::nullopt}, // Windows has no such virtual key
    };
    for (const auto& row : cases) {
        EXPECT_EQ(hot_key_of(row.accelerator, layout), row.expected) << row.accelerator.to_string();
    }
}

// Key presses from outside Wine, as the user's keyboard makes them: XTest through xdotool. Wine
// starts Unix programs but cannot wait for them, so the command leaves a file when it is done.
void xtest(const std::string& keys) {
    static int count = 0;
    const std::string done = "/tmp/voxlet-xtest-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++count);
    std::wstring command = L"Z:\\bin\\sh -c \"xdotool " + std::wstring(keys.begin(), keys.end()) +
                           L" && touch " + std::wstring(done.begin(), done.end()) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    std::wstring marker = L"Z:" + std::wstring(done.begin(), done.end());
    std::replace(marker.begin(), marker.end(), L'/', L'\\');
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "xdotool " << keys;
        // This thread's windows keep taking their messages meanwhile.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&message);
        }
    }
    DeleteFileW(marker.c_str());
}

// What the handler was told, in order, with waits that end at a deadline.
class Heard {
public:
    std::function<void(ShortcutState)> handler(std::string name) {
        return [this, name](ShortcutState state) {
            const std::lock_guard lock(m_mutex);
            m_events.push_back(name + (state == ShortcutState::Pressed ? " pressed" : " released"));
            m_changed.notify_all();
        };
    }
    std::vector<std::string> wait_for(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20),
                           [&] { return m_events.size() >= count; });
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

// A Wine window with the focus, so the X server's key events reach Wine at all.
class FocusedWindow {
public:
    FocusedWindow()
        : m_window(CreateWindowExW(0, L"STATIC", L"Voxlet shortcut test",
                                   WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 120, nullptr,
                                   nullptr, nullptr, nullptr)) {
        SetForegroundWindow(m_window.get());
        xtest("search --sync --name 'Voxlet shortcut test' windowfocus");
    }

private:
    WindowOwner m_window;
};

TEST(HotKeyGlobalShortcuts, PressAndReleaseOfTheCombinationAreBothReported) {
    const FocusedWindow window;
    HotKeyGlobalShortcuts shortcuts;
    ASSERT_EQ(shortcuts.unavailable(), std::nullopt);
    Heard heard;
    ASSERT_TRUE(shortcuts.register_shortcut(combination("Space"), heard.handler("space")));

    // Held long enough for the key to come down twice (as auto-repeat does): one press only.
    xtest("keydown ctrl+alt+space keydown space");
    EXPECT_EQ(heard.wait_for(1), std::vector<std::string>{"space pressed"});
    xtest("keyup space keyup alt keyup ctrl");
    EXPECT_EQ(heard.wait_for(2), (std::vector<std::string>{"space pressed", "space released"}));

    // A new combination takes the place of the old one, which then does nothing.
    ASSERT_TRUE(shortcuts.unregister_all());
    ASSERT_TRUE(shortcuts.register_shortcut(combination("K"), heard.handler("k")));
    xtest("key ctrl+alt+space key ctrl+alt+k");
    EXPECT_EQ(heard.wait_for(4), (std::vector<std::string>{"space pressed", "space released",
                                                           "k pressed", "k released"}));
}

TEST(HotKeyGlobalShortcuts, CombinationAnotherProgramHoldsIsRefused) {
    ASSERT_TRUE(RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_ALT, 'J'));
    HotKeyGlobalShortcuts shortcuts;
    Heard heard;
    const auto refused = shortcuts.register_shortcut(combination("J"), heard.handler("j"));
    UnregisterHotKey(nullptr, 7);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "The combination could not be registered.");
}

} // namespace
} // namespace voxlet::platform
