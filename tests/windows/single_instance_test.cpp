#include "child_process.h"
#include "platform/windows/single_instance_window.h"
#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <optional>

namespace voxlet::platform {
namespace {

using testing_support::run_self;
using namespace std::chrono_literals;

// A name of this test run's own, so a Voxlet running in the same session is not disturbed.
std::string test_name() {
    return "com.voxlet.test-" + std::to_string(GetCurrentProcessId());
}

// The later launch, in a process of its own: what it claimed, as one JSON line.
nlohmann::json forward_from_child(const std::string& name, const std::wstring& arguments) {
    const std::wstring wide = to_wide(name).value();
    const auto output = run_self(L"--forward " + wide + L" " + arguments);
    return nlohmann::json::parse(output, nullptr, false);
}

TEST(WindowSingleInstance, LaterLaunchHandsItsCommandLineToThePrimaryAndHearsItsAnswer) {
    const std::string name = test_name();
    WindowSingleInstance primary(name, 10s);
    std::optional<ForwardedLaunch> heard;
    Status answer = {};
    const auto claim = primary.claim({{}, "C:\\"}, [&](const ForwardedLaunch& launch) {
        heard = launch;
        return answer;
    });
    ASSERT_EQ(claim.role, InstanceRole::Primary);
    // The primary's objects carry the names other programs and tools look for.
    EXPECT_NE(FindWindowExW(HWND_MESSAGE, nullptr, to_wide(name + "-sic")->c_str(),
                            to_wide(name + "-siw")->c_str()),
              nullptr);

    const auto accepted = forward_from_child(name, L"--start \"caf\u00e9 \U0001F600\"");
    EXPECT_EQ(accepted, nlohmann::json::parse(R"({"role":"forwarded","answered":true})"));
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->arguments,
              (std::vector<std::string>{"--start", "caf\xc3\xa9 \xf0\x9f\x98\x80"}));
    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    EXPECT_EQ(heard->working_directory, std::filesystem::path(folder));

    answer = fail("Voxlet is still starting. Try again in a moment.");
    const auto refused = forward_from_child(name, L"");
    EXPECT_EQ(refused, nlohmann::json::parse(R"({"role":"forwarded","answered":true,
        "refusal":"Voxlet is still starting. Try again in a moment."})"));
}

TEST(WindowSingleInstance, LaterLaunchGivesUpWhenThePrimaryNeverListens) {
    // A primary that holds the mutex but has no window yet (or hangs before it makes one).
    const std::string name = test_name() + "-silent";
    const KernelHandle mutex(CreateMutexW(nullptr, FALSE, to_wide(name + "-sim")->c_str()));
    ASSERT_TRUE(mutex);
    EXPECT_EQ(forward_from_child(name, L""),
              nlohmann::json::parse(R"({"role":"forwarded","answered":false})"));
}

} // namespace
} // namespace voxlet::platform

int wmain(int argc, wchar_t** argv) {
    using namespace voxlet::platform;
    // The later launch's side: claims with a short limit and prints the outcome.
    if (argc >= 3 && std::wstring(argv[1]) == L"--forward") {
        WindowSingleInstance instance(to_utf8(argv[2]).value(), std::chrono::milliseconds(1500));
        ForwardedLaunch launch;
        for (int index = 3; index < argc; ++index) {
            launch.arguments.push_back(to_utf8(argv[index]).value());
        }
        launch.working_directory = std::filesystem::current_path();
        const auto claim = instance.claim(launch, {});
        nlohmann::json printed{
            {"role", claim.role == InstanceRole::Primary ? "primary" : "forwarded"},
            {"answered", claim.answered}};
        if (claim.refusal) {
            printed["refusal"] = claim.refusal->text();
        }
        std::cout << printed.dump() << std::flush;
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
