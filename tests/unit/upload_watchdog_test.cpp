#include "dictation/upload_watchdog.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace voxlet::dictation {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto limit = 200ms;

// A write to a peer that may stop reading: it takes `duration` unless its connection is closed.
struct Connection {
    explicit Connection(asio::io_context& io) : write(io) {}
    asio::awaitable<bool> write_for(std::chrono::milliseconds duration) {
        write.expires_after(duration);
        auto [error] = co_await write.async_wait(asio::as_tuple(asio::use_awaitable));
        co_return !error;
    }
    void close() {
        ++closes;
        write.cancel();
    }
    asio::steady_timer write;
    int closes = 0;
};

TEST(UploadWatchdog, ClosesTheConnectionUnderAWriteThatRunsOutOfTime) {
    asio::io_context io;
    Connection connection(io);
    auto outcome = asio::co_spawn(
        io,
        [&]() -> asio::awaitable<std::pair<bool, Clock::duration>> {
            UploadWatchdog watchdog(io.get_executor(), limit, [&] { connection.close(); });
            // A few writes in time first, so the stalled one does not start with the watchdog.
            for (int i = 0; i < 3; ++i) {
                watchdog.write_started();
                co_await connection.write_for(limit / 2);
                watchdog.write_finished();
            }
            EXPECT_FALSE(watchdog.fired());
            const auto started = Clock::now();
            watchdog.write_started();
            const bool written = co_await connection.write_for(limit * 50);
            watchdog.write_finished();
            EXPECT_TRUE(watchdog.fired());
            co_return std::pair{written, Clock::now() - started};
        },
        asio::use_future);
    io.run_for(20s);
    ASSERT_EQ(outcome.wait_for(0s), std::future_status::ready) << "the stalled write never ended";
    const auto [written, took] = outcome.get();
    EXPECT_FALSE(written);
    EXPECT_EQ(connection.closes, 1);
    EXPECT_GE(took, limit) << "ended before its time was up";
    EXPECT_LT(took, limit * 25) << "the limit counts from the write's own start";
}

// Writes that each end in time never trip it, however long the upload as a whole takes.
TEST(UploadWatchdog, LeavesAnUploadOfTimelyWritesAlone) {
    asio::io_context io;
    Connection connection(io);
    auto done = asio::co_spawn(
        io,
        [&]() -> asio::awaitable<bool> {
            UploadWatchdog watchdog(io.get_executor(), limit, [&] { connection.close(); });
            for (int i = 0; i < 12; ++i) {
                watchdog.write_started();
                if (!co_await connection.write_for(limit / 3)) {
                    co_return false;
                }
                watchdog.write_finished();
                // Quiet spells between writes do not count either.
                asio::steady_timer pause(io, limit / 2);
                co_await pause.async_wait(asio::use_awaitable);
            }
            co_return !watchdog.fired();
        },
        asio::use_future);
    io.run_for(30s);
    ASSERT_EQ(done.wait_for(0s), std::future_status::ready);
    EXPECT_TRUE(done.get());
    EXPECT_EQ(connection.closes, 0);
}

// Gone with a write under way (the session ended another way): nothing is closed afterwards.
TEST(UploadWatchdog, DoesNothingOnceGone) {
    asio::io_context io;
    Connection connection(io);
    {
        UploadWatchdog watchdog(io.get_executor(), limit, [&] { connection.close(); });
        watchdog.write_started();
    }
    io.run_for(limit * 3);
    EXPECT_EQ(connection.closes, 0);
}

} // namespace
} // namespace voxlet::dictation
