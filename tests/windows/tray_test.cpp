#include "platform/windows/tray_notify_icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <shellapi.h>

namespace voxlet::platform {
namespace {

// Keys from outside Wine, as the user presses them, through xdotool.
void xtest(const std::string& keys) {
    std::wstring command = L"Z:\\usr\\bin\\xdotool " + std::wstring(keys.begin(), keys.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process) != FALSE) {
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
}

// This program's name, which Wine gives its windows as their X11 class.
std::string program_name() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring path(self);
    const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    return {name.begin(), name.end()};
}

TEST(NotifyIconTray, WithoutTheApplicationIconThereIsNoTray) {
    const auto tray = NotifyIconTray::create(nullptr);
    ASSERT_FALSE(tray);
    EXPECT_EQ(tray.error().text(), "The application icon is missing.");
}

TEST(NotifyIconTray, ClickOpensTheMenuAndTheChosenItemIsReported) {
    auto tray = NotifyIconTray::create(LoadIconW(nullptr, IDI_APPLICATION));
    ASSERT_TRUE(tray);
    std::optional<std::string> chosen;
    ASSERT_TRUE((*tray)->build(
        "Voxlet",
        {{"open", "Open Voxlet"}, {"settings", "Preferences\xe2\x80\xa6"}, {"quit", "Quit"}},
        [&](const std::string& id) { chosen = id; }));
    HWND window = FindWindowW(NotifyIconTray::window_class, nullptr);
    ASSERT_NE(window, nullptr);

    // The notification area reports a click on the icon; the keys come once the menu is up.
    // The hidden tray window is not mapped, so the program's one visible window is the menu.
    xtest("search --sync --onlyvisible --class " + program_name() + " key Down Down Return");
    SendMessageW(window, NotifyIconTray::callback_message, 0, MAKELPARAM(WM_CONTEXTMENU, 1));
    EXPECT_EQ(chosen, std::optional<std::string>("settings"));
}

TEST(NotifyIconTray, NoticeNeedsTheIconAndItsClickIsTheAction) {
    auto tray = NotifyIconTray::create(LoadIconW(nullptr, IDI_APPLICATION));
    ASSERT_TRUE(tray);
    const Notice notice{"Voxlet", "Dictation failed: the microphone is busy.", "Open Voxlet"};
    const auto early = (*tray)->show(notice, [] {});
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().text(), "Could not show the notice.");

    ASSERT_TRUE((*tray)->build("Voxlet", {{"quit", "Quit"}}, [](const std::string&) {}));
    int first = 0;
    int second = 0;
    ASSERT_TRUE((*tray)->show(notice, [&] { ++first; }));
    ASSERT_TRUE((*tray)->show(notice, [&] { ++second; })) << "a newer notice replaces the older";
    // The notification area reports a click on the balloon.
    SendMessageW(FindWindowW(NotifyIconTray::window_class, nullptr),
                 NotifyIconTray::callback_message, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

} // namespace
} // namespace voxlet::platform
