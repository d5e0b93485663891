/*
 * Calls the microphone commands by name through a started app, with a fake audio system behind
 * them. Each test sets up the fake devices first and then compares the JSON answer.
 */
#include "support/test_app.h"

#include <thread>

using nlohmann::json;
using voxlet::testing::TestApp;
using namespace std::chrono_literals;

namespace {

// The two microphone commands as the web interface calls them.
TEST(MicrophoneCommands, ListMicrophonesAnswersNamesInOrderAndNeverFails) {
    TestApp t;
    ASSERT_TRUE(t.start());
    t.fakes.audio.inputs = {
        {"usb", "USB Microphone"}, {"mic", "Built-in Microphone"}, {"usb-2", "USB Microphone"}};
    auto listed = t.call("list_microphones");
    ASSERT_TRUE(listed);
    // Equal names are kept, not merged.
    EXPECT_EQ(*listed, (json{"USB Microphone", "Built-in Microphone", "USB Microphone"}));

    t.fakes.audio.fail_enumeration = true;
    listed = t.call("list_microphones");
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, json::array());
}

TEST(MicrophoneCommands, RequestMicrophonePermissionRunsTheTestOnTheChosenMicrophone) {
    TestApp t;
    ASSERT_TRUE(t.start());
    t.fakes.audio.inputs = {{"mic", "Built-in Microphone"}, {"usb", "USB Microphone"}};
    t.settings().values.with([](auto& settings) { settings.microphone = "USB Microphone"; });
    // The call blocks until the test is decided, so the audio has to come from another thread.
    std::thread feeder([&] {
        if (t.fakes.audio.wait_until_running(5s)) {
            const std::vector<std::byte> buffer(8);
            t.fakes.audio.feed(voxlet::platform::SampleFormat::F32, buffer);
        }
    });
    const auto answer = t.call("request_microphone_permission");
    // Joined before the first ASSERT, which would otherwise return past a joinable thread and end
    // the process.
    feeder.join();
    ASSERT_TRUE(answer) << answer.error().text();
    EXPECT_EQ((*answer)["microphone"], "granted");
    ASSERT_TRUE(t.fakes.audio.opened_device);
    EXPECT_EQ(t.fakes.audio.opened_device->id, "usb");
}

} // namespace
