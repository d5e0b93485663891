#include "platform/linux/single_instance_socket.h"
#include "support/test_app.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using voxlet::platform::ForwardedLaunch;
using voxlet::platform::InstanceRole;
using voxlet::platform::SocketSingleInstance;

namespace {

// Runs GLib's default main loop, where the primary listens, on a thread of its own.
class MainLoopThread {
public:
    MainLoopThread() : m_loop(g_main_loop_new(nullptr, FALSE)) {
        m_thread = std::thread([this] { g_main_loop_run(m_loop); });
    }
    ~MainLoopThread() {
        g_main_loop_quit(m_loop);
        m_thread.join();
        g_main_loop_unref(m_loop);
    }

private:
    GMainLoop* m_loop;
    std::thread m_thread;
};

} // namespace

TEST(SingleInstance, LaterLaunchHandsItsCommandLineToThePrimary) {
    voxlet::testing::TempFolder folder;
    // A socket file left behind by an instance that was killed does not stop a new primary.
    std::ofstream(folder.path() / "test.app.sock") << "stale";

    SocketSingleInstance primary(folder.path(), "test.app", 5s);
    std::promise<ForwardedLaunch> heard;
    ASSERT_EQ(primary.claim({{"first"}, "/"},
                            [&heard](const ForwardedLaunch& launch) { heard.set_value(launch); }),
              InstanceRole::Primary);
    MainLoopThread loop;

    SocketSingleInstance second(folder.path(), "test.app", 5s);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(second.claim({{"--autostart", "two words", "ünïcode"}, "/tmp/a folder"}, nullptr),
              InstanceRole::Forwarded);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "acknowledged, not timed out";

    auto launch = heard.get_future();
    ASSERT_EQ(launch.wait_for(5s), std::future_status::ready);
    const auto forwarded = launch.get();
    EXPECT_EQ(forwarded.arguments,
              (std::vector<std::string>{"--autostart", "two words", "ünïcode"}));
    EXPECT_EQ(forwarded.working_directory, "/tmp/a folder");
}

TEST(SingleInstance, LaterLaunchGivesUpWhenThePrimaryDoesNotAnswer) {
    voxlet::testing::TempFolder folder;
    SocketSingleInstance primary(folder.path(), "test.app", 5s);
    ASSERT_EQ(primary.claim({{}, "/"}, [](const ForwardedLaunch&) {}), InstanceRole::Primary);
    // No main loop runs: the primary holds the claim but never reads the launch.

    SocketSingleInstance second(folder.path(), "test.app", 300ms);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(second.claim({{}, "/"}, nullptr), InstanceRole::Forwarded);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 3s);
}

TEST(SingleInstance, ClaimEndsWithTheInstance) {
    voxlet::testing::TempFolder folder;
    {
        SocketSingleInstance first(folder.path(), "test.app", 1s);
        ASSERT_EQ(first.claim({{}, "/"}, [](const ForwardedLaunch&) {}), InstanceRole::Primary);
    }
    SocketSingleInstance next(folder.path(), "test.app", 1s);
    EXPECT_EQ(next.claim({{}, "/"}, [](const ForwardedLaunch&) {}), InstanceRole::Primary);
}
