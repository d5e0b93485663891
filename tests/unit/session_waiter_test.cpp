/*
 * Drives a SessionWaiter from a coroutine that calls next() in a loop, the way a session would,
 * and counts wakeups by their source. Capture messages come through a queue shared with the test,
 * the set-up outcome is handed to the waiter directly, and ticks come from its own interval. The
 * coroutine's result travels back through a future, which is read only after the io_context has
 * run.
 */
#include "dictation/session_waiter.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace voxlet::dictation {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Valid only for a wakeup from the capture source whose event holds a non-empty Chunk; another
// event type or an empty chunk throws.
std::uint8_t first_byte(const SessionWaiter::Wakeup& wakeup) {
    return std::get<audio::capture::Chunk>(*wakeup.event).bytes.at(0);
}

// Every capture message reaches the session once and in order, the set-up's outcome once, and the
// ticker fills the gaps; a message sent while the session is busy elsewhere is not lost.
TEST(SessionWaiter, DeliversEveryMessageInOrderBesideTheSetupAndTicks) {
    asio::io_context io;
    auto queue = audio::make_capture_queue(io.get_executor());
    // Each chunk carries its own sequence number as its only byte. All forty are queued before the
    // waiter exists, so it has to pick up a backlog.
    for (std::uint8_t i = 0; i < 40; ++i) {
        ASSERT_TRUE(audio::try_send(*queue, audio::capture::Chunk{{i}}));
    }
    auto result = asio::co_spawn(
        io,
        [&]() -> asio::awaitable<std::vector<SessionWaiter::Wakeup>> {
            SessionWaiter waiter(io.get_executor(), queue, 1ms);
            std::vector<SessionWaiter::Wakeup> wakeups;
            int chunks = 0;
            int setups = 0;
            // The forty queued chunks and the one sent from inside the loop make 41. Ticks are
            // recorded but do not count towards the end.
            while (chunks < 41 || setups == 0) {
                auto wakeup = co_await waiter.next();
                if (wakeup.source == SessionWaiter::Source::Capture) {
                    ++chunks;
                    if (chunks == 10) {
                        // Delivered with thirty of the queued chunks still to be returned, so the
                        // outcome has to find its place among pending capture messages.
                        waiter.deliver_setup(std::make_shared<SetupOutcome>(fail("not ready")));
                    }
                    if (chunks == 40) {
                        (void)audio::try_send(*queue, audio::capture::Chunk{{40}});
                    }
                } else if (wakeup.source == SessionWaiter::Source::Setup) {
                    ++setups;
                }
                wakeups.push_back(std::move(wakeup));
            }
            co_return wakeups;
        },
        asio::use_future);
    // The time limit turns a lost message into a failed check below; without it the loop would
    // tick forever, and get() on an unfinished future would block.
    io.run_for(10s);
    ASSERT_EQ(result.wait_for(0s), std::future_status::ready) << "the session kept waiting";
    const auto wakeups = result.get();

    std::vector<std::uint8_t> order;
    int setups = 0;
    for (const auto& wakeup : wakeups) {
        if (wakeup.source == SessionWaiter::Source::Capture) {
            order.push_back(first_byte(wakeup));
        } else if (wakeup.source == SessionWaiter::Source::Setup) {
            ++setups;
            ASSERT_TRUE(wakeup.setup);
            EXPECT_EQ(wakeup.setup->error().text(), "not ready");
        }
    }
    ASSERT_EQ(order.size(), 41u);
    // Comparing each byte with its index catches a lost, repeated or swapped chunk.
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_EQ(setups, 1);
}

// With nothing to deliver the session still wakes on every tick, so it can watch its deadlines.
TEST(SessionWaiter, TicksWhileNothingArrives) {
    asio::io_context io;
    auto queue = audio::make_capture_queue(io.get_executor());
    auto ticks = asio::co_spawn(
        io,
        [&]() -> asio::awaitable<int> {
            SessionWaiter waiter(io.get_executor(), queue, 2ms);
            int count = 0;
            while (count < 5) {
                const auto wakeup = co_await waiter.next();
                // Wakeups from another source would not count, so five real ticks are needed,
                // about 10 ms at this interval.
                count += wakeup.source == SessionWaiter::Source::Tick ? 1 : 0;
            }
            queue->close();
            co_return count;
        },
        asio::use_future);
    io.run_for(10s);
    ASSERT_EQ(ticks.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(ticks.get(), 5);
}

} // namespace
} // namespace voxlet::dictation
