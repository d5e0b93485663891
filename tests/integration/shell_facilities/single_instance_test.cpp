/*
 * Checks how the first launch becomes the primary and how later launches hand it their command
 * line through a Unix socket in a runtime folder. The primary reads launches on GLib's default
 * main loop, so a test that expects an answer starts a MainLoopThread after the first claim, and
 * one that wants silence leaves it out. Every instance in a test uses the same folder and name,
 * from which the lock and socket files follow. The last tests cover open folders, links and
 * listeners of another user.
 */
#include "platform/linux/single_instance_socket.h"
#include "support/test_app.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using voxlet::Status;
using voxlet::platform::ForwardedLaunch;
using voxlet::platform::InstanceRole;
using voxlet::platform::SocketSingleInstance;

namespace {

// Runs GLib's default main loop, where the primary listens, on a thread of its own.
class MainLoopThread {
public:
    // A null context means the default one. The loop is declared before the thread, so it exists
    // when the thread starts to run it.
    MainLoopThread() : m_loop(g_main_loop_new(nullptr, FALSE)) {
        m_thread = std::thread([this] { g_main_loop_run(m_loop); });
    }
    // The order matters: quit lets the thread's run call return, join waits for that, and only
    // then may the loop be released.
    ~MainLoopThread() {
        g_main_loop_quit(m_loop);
        m_thread.join();
        g_main_loop_unref(m_loop);
    }

private:
    GMainLoop* m_loop;
    std::thread m_thread;
};

// A runtime folder as the session has it: the user's own, closed to everyone else.
class RuntimeFolder : public voxlet::testing::TempFolder {
public:
    // Without this the folder would keep the permissions it was created with, and a folder open to
    // others gets no lock and no listener.
    RuntimeFolder() { std::filesystem::permissions(path(), std::filesystem::perms::owner_all); }
};

// A handler that accepts everything, for primaries whose received launches are not under test.
Status ignore(const ForwardedLaunch&) {
    return {};
}

} // namespace

TEST(SingleInstance, LaterLaunchHandsItsCommandLineToThePrimaryAndHearsTheAnswer) {
    RuntimeFolder folder;
    // A socket file left behind by an instance that was killed does not stop a new primary.
    std::ofstream(folder.path() / "test.app.sock") << "stale";

    SocketSingleInstance primary(folder.path(), "test.app", 5s);
    // Carries the launch from the main loop's thread, where the handler runs, to the test's
    // thread.
    std::promise<ForwardedLaunch> heard;
    ASSERT_EQ(primary
                  .claim({{"first"}, "/"},
                         [&heard](const ForwardedLaunch& launch) -> Status {
                             heard.set_value(launch);
                             if (launch.arguments.front() == "--start") {
                                 return voxlet::fail("Finish microphone setup first.");
                             }
                             return {};
                         })
                  .role,
              InstanceRole::Primary);
    MainLoopThread loop;

    SocketSingleInstance second(folder.path(), "test.app", 5s);
    const auto started = std::chrono::steady_clock::now();
    // The handler is empty because this instance is forwarded and hears no launches itself. The
    // arguments hold a space and letters outside ASCII to show that they arrive whole and are not
    // split.
    const auto claim = second.claim({{"--autostart", "two words", "ünïcode"}, "/tmp/a folder"}, {});
    EXPECT_EQ(claim.role, InstanceRole::Forwarded);
    EXPECT_TRUE(claim.answered);
    EXPECT_FALSE(claim.refusal);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "acknowledged, not timed out";

    auto launch = heard.get_future();
    ASSERT_EQ(launch.wait_for(5s), std::future_status::ready);
    const auto forwarded = launch.get();
    EXPECT_EQ(forwarded.arguments,
              (std::vector<std::string>{"--autostart", "two words", "ünïcode"}));
    EXPECT_EQ(forwarded.working_directory, "/tmp/a folder");

    // A promise can be set only once, so the handler needs a new one before the third launch; with
    // the old one set_value would throw.
    heard = {};
    SocketSingleInstance third(folder.path(), "test.app", 5s);
    const auto refused = third.claim({{"--start"}, "/"}, {});
    // A refusal is still an answer: the primary was reached and gave a reason, which is different
    // from the silence in the next test.
    EXPECT_TRUE(refused.answered);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->text(), "Finish microphone setup first.");
}

TEST(SingleInstance, LaterLaunchGivesUpWhenThePrimaryDoesNotAnswer) {
    RuntimeFolder folder;
    SocketSingleInstance primary(folder.path(), "test.app", 5s);
    ASSERT_EQ(primary.claim({{}, "/"}, ignore).role, InstanceRole::Primary);
    // No main loop runs: the primary holds the claim but never reads the launch.

    SocketSingleInstance second(folder.path(), "test.app", 300ms);
    const auto started = std::chrono::steady_clock::now();
    const auto claim = second.claim({{}, "/"}, {});
    // Silence does not make the later launch a primary; the claim is still held by the other
    // instance.
    EXPECT_EQ(claim.role, InstanceRole::Forwarded);
    EXPECT_FALSE(claim.answered);
    const auto waited = std::chrono::steady_clock::now() - started;
    // The lower bound shows that it really waited for about its 300 ms, the upper one that it used
    // its own limit and not the primary's five seconds.
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 3s);
}

TEST(SingleInstance, ClaimEndsWithTheInstance) {
    RuntimeFolder folder;
    {
        // The inner block destroys the first instance, which must give up the claim for the next
        // one to become primary.
        SocketSingleInstance first(folder.path(), "test.app", 1s);
        ASSERT_EQ(first.claim({{}, "/"}, ignore).role, InstanceRole::Primary);
    }
    SocketSingleInstance next(folder.path(), "test.app", 1s);
    EXPECT_EQ(next.claim({{}, "/"}, ignore).role, InstanceRole::Primary);
}

TEST(SingleInstance, AnOverlongLineIsDroppedUnheard) {
    RuntimeFolder folder;
    SocketSingleInstance primary(folder.path(), "test.app", 5s);
    // Atomic because the handler would count on the main loop's thread while the test reads it
    // here.
    std::atomic<int> heard{0};
    ASSERT_EQ(primary
                  .claim({{}, "/"},
                         [&heard](const ForwardedLaunch&) -> Status {
                             ++heard;
                             return {};
                         })
                  .role,
              InstanceRole::Primary);
    MainLoopThread loop;

    // A plain socket takes the place of a later launch, so the test decides exactly which bytes
    // are sent.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the field is copied; the structure starts as zeros, so the path stays
    // terminated.
    std::strncpy(address.sun_path, primary.socket_path().c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    // Longer than the limit and without a line break, so the primary has to give up before any
    // line is complete. MSG_NOSIGNAL below keeps the process alive if the primary closes while the
    // rest is still being sent.
    const std::string flood(SocketSingleInstance::max_line_bytes + 8192, 'x');
    (void)send(fd, flood.data(), flood.size(), MSG_NOSIGNAL);
    char answer[16];
    const auto got = recv(fd, answer, sizeof(answer), 0); // the primary closes without a word
    // Zero is an orderly close; a negative result is a reset, which can come when the primary
    // closes with unread bytes left. Both mean that no answer was sent.
    EXPECT_LE(got, 0);
    close(fd);
    EXPECT_EQ(heard.load(), 0);
}

TEST(SingleInstance, OnlyAPrivateFolderAndNoLinksAreTrusted) {
    {
        voxlet::testing::TempFolder open_folder;
        std::filesystem::permissions(open_folder.path(), std::filesystem::perms::owner_all |
                                                             std::filesystem::perms::group_all |
                                                             std::filesystem::perms::others_all);
        // The instance still runs as primary, but without the lock and the socket, so later
        // launches cannot reach it.
        SocketSingleInstance first(open_folder.path(), "test.app", 1s);
        EXPECT_EQ(first.claim({{}, "/"}, ignore).role, InstanceRole::Primary);
        EXPECT_FALSE(std::filesystem::exists(first.socket_path()))
            << "nobody listens in a folder others can write to";
        EXPECT_FALSE(std::filesystem::exists(open_folder.path() / "test.app.lock"));
    }
    RuntimeFolder folder;
    voxlet::testing::TempFolder elsewhere;
    // The link points to a file that does not exist. Opening the lock through it with creation
    // allowed would make that file, so its absence below proves that the link was not followed.
    std::filesystem::create_symlink(elsewhere.path() / "planted", folder.path() / "test.app.lock");
    SocketSingleInstance linked(folder.path(), "test.app", 1s);
    EXPECT_EQ(linked.claim({{}, "/"}, ignore).role, InstanceRole::Primary);
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "planted"))
        << "the lock is never opened through a link";
}

TEST(SingleInstance, LaterLaunchTalksOnlyToAListenerOfTheSameUser) {
    // The child changes to another user with setuid, which an ordinary user may not do.
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to play a listener of another user";
    }
    RuntimeFolder folder;
    const auto lock_path = folder.path() / "test.app.lock";
    const auto socket_path = folder.path() / "test.app.sock";
    // The child writes one byte here once it listens, so the parent does not launch too early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Holds the claim and listens, as another user.
        const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT, 0600);
        flock(lock, LOCK_EX);
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
        bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        // Has to come before listen(), or the listener would be recorded as root, the same user as
        // the launch. Exit code 3 keeps a failure here apart from the two results below.
        if (setuid(65534) != 0) {
            _exit(3);
        }
        listen(listener, 1); // the peer credentials are taken here
        (void)write(ready[1], "r", 1);
        const int peer = accept(listener, nullptr, nullptr);
        char byte = 0;
        // Returns 0 when the launch closes the connection without sending anything, which is the
        // outcome the test wants.
        const auto got = recv(peer, &byte, 1, 0);
        // _exit skips the cleanup inherited from the parent, such as exit handlers and buffered
        // output.
        _exit(got > 0 ? 1 : 0); // 1: the launch told a stranger its command line
    }
    // With the parent's write end closed, the read below returns 0 if the child dies early;
    // otherwise it would wait forever.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);

    SocketSingleInstance second(folder.path(), "test.app", 2s);
    const auto claim = second.claim({{"--toggle"}, "/"}, {});
    // The lock is held, so the launch is not primary, but it stays unanswered because the listener
    // belongs to another user.
    EXPECT_EQ(claim.role, InstanceRole::Forwarded);
    EXPECT_FALSE(claim.answered);
    int status = 0;
    // Waits for the child's verdict, which is ready once the launch has closed its connection.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
