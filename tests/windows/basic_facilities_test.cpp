/*
 * Checks the settings folder and the login registration against the real profile and registry of
 * the user who runs the tests. Two of the registration tests work on one registry value,
 * VoxletTest, and leave it removed when they pass. What the class writes is read back through
 * run_value, so its own answer is compared with what the registry holds.
 */
#include "platform/windows/autostart_run_key.h"
#include "platform/windows/paths_known_folder.h"
#include "platform/windows/win32_handles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace voxlet::platform {
namespace {

// A missing value, one that is not a plain string and one too long for the buffer all give
// nullopt. RegGetValueW ends the string with a zero, which the conversion below relies on.
std::optional<std::wstring> run_value(const std::wstring& name) {
    wchar_t value[1024];
    // Counted in bytes, not characters: 2048 for the 1024 two-byte characters.
    DWORD bytes = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, RunKeyAutostart::run_key, name.c_str(), RRF_RT_REG_SZ,
                     nullptr, value, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value);
}

TEST(KnownFolderPaths, SettingsLiveInTheRoamingApplicationDataFolder) {
    const wchar_t* roaming = _wgetenv(L"APPDATA");
    ASSERT_NE(roaming, nullptr);
    KnownFolderPaths paths;
    const auto folder = paths.settings_folder();
    ASSERT_TRUE(folder) << folder.error().text();
    EXPECT_EQ(*folder, std::filesystem::path(roaming) / "com.voxlet.desktop");
}

TEST(RunKeyAutostart, RegistersTheQuotedProgramWithTheAutostartArgument) {
    RunKeyAutostart autostart(L"C:\\Program Files\\Voxlet test\\voxlet.exe", L"VoxletTest");
    // Clears what an interrupted run may have left, so the check below starts from no value.
    ASSERT_TRUE(autostart.unregister_at_login());
    EXPECT_EQ(autostart.is_registered().value(), false);

    ASSERT_TRUE(autostart.register_at_login());
    EXPECT_EQ(
        run_value(L"VoxletTest"),
        std::optional<std::wstring>(L"\"C:\\Program Files\\Voxlet test\\voxlet.exe\" --autostart"));
    EXPECT_EQ(autostart.is_registered().value(), true);

    ASSERT_TRUE(autostart.unregister_at_login());
    EXPECT_EQ(run_value(L"VoxletTest"), std::nullopt);
    EXPECT_EQ(autostart.is_registered().value(), false);
    EXPECT_TRUE(autostart.unregister_at_login()) << "removing what is not there succeeds";
}

TEST(RunKeyAutostart, ValueThatDoesNotStartHiddenIsNotOurRegistration) {
    // The program path matches; only the argument is missing.
    const std::wstring edited = L"\"C:\\voxlet.exe\"";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, RunKeyAutostart::run_key, L"VoxletTest", REG_SZ,
                              edited.c_str(),
                              static_cast<DWORD>((edited.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RunKeyAutostart autostart(L"C:\\voxlet.exe", L"VoxletTest");
    EXPECT_EQ(autostart.is_registered().value(), false);
    ASSERT_TRUE(autostart.unregister_at_login());
}

TEST(RunKeyAutostart, TheRunningProgramRegistersItself) {
    auto autostart = RunKeyAutostart::create();
    ASSERT_TRUE(autostart);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_EQ(autostart->command(), L"\"" + std::wstring(self) + L"\" --autostart");
}

} // namespace
} // namespace voxlet::platform
