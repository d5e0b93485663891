#include "platform/windows/opener_shell_execute.h"
#include "platform/windows/win32_handles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace voxlet::platform {
namespace {

namespace fs = std::filesystem;

std::wstring self_path() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return self;
}

// Makes this test program the handler of `scheme`, as a browser or the Settings app is, so what
// the opener hands over can be read back. Wine looks handlers up in the classes root only, not in
// the user's own classes.
class SchemeHandler {
public:
    explicit SchemeHandler(std::wstring scheme, fs::path record) : m_key(std::move(scheme)) {
        const std::wstring command =
            L"\"" + self_path() + L"\" --record-opened \"" + record.wstring() + L"\" \"%1\"";
        const std::wstring marker;
        RegSetKeyValueW(HKEY_CLASSES_ROOT, m_key.c_str(), L"URL Protocol", REG_SZ, marker.c_str(),
                        sizeof(wchar_t));
        RegSetKeyValueW(HKEY_CLASSES_ROOT, (m_key + L"\\shell\\open\\command").c_str(), nullptr,
                        REG_SZ, command.c_str(),
                        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }
    ~SchemeHandler() { RegDeleteTreeW(HKEY_CLASSES_ROOT, m_key.c_str()); }
    SchemeHandler(const SchemeHandler&) = delete;
    SchemeHandler& operator=(const SchemeHandler&) = delete;

private:
    std::wstring m_key;
};

// What the handler was given, once it has written it; empty after the deadline.
std::string wait_for_record(const fs::path& record) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file(record);
        std::stringstream text;
        text << file.rdbuf();
        if (text.str().ends_with('\n')) {
            return text.str().substr(0, text.str().size() - 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

class ShellExecuteOpenerTest : public testing::Test {
protected:
    void SetUp() override { fs::remove(record); }
    fs::path record = fs::temp_directory_path() / "voxlet-opened.txt";
    ShellExecuteOpener opener;
};

TEST_F(ShellExecuteOpenerTest, HandsTheAddressToTheSchemesHandler) {
    const SchemeHandler handler(L"voxlet-test", record);
    ASSERT_TRUE(opener.open("voxlet-test:/app/desktop/connections?x=1"));
    EXPECT_EQ(wait_for_record(record), "voxlet-test:/app/desktop/connections?x=1");
}

TEST_F(ShellExecuteOpenerTest, MicrophoneSettingsOpenThePrivacyPage) {
    const SchemeHandler handler(L"ms-settings", record);
    ASSERT_TRUE(opener.open_microphone_settings());
    EXPECT_EQ(wait_for_record(record), "ms-settings:privacy-microphone");
}

TEST_F(ShellExecuteOpenerTest, AddressWithoutAHandlerFailsWithASentence) {
    const auto opened = opener.open("voxlet-nobody-handles-this:x");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text(), "No program could open the address.");
}

} // namespace
} // namespace voxlet::platform

int wmain(int argc, wchar_t** argv) {
    // The scheme handler's side: writes the address it was given, then a line end that says the
    // write is whole.
    if (argc == 4 && std::wstring(argv[1]) == L"--record-opened") {
        const std::wstring address = argv[3];
        std::ofstream(std::filesystem::path(argv[2]))
            << std::string(address.begin(), address.end()) << "\n";
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
