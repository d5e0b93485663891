/*
 * Runs the sign-in callback wait against real loopback sockets and checks its outcome, its answers
 * and that it leaves nothing running. ListenerRun starts the wait on its own io_context and
 * thread, while the test thread acts as the browser with blocking sockets. Results cross between
 * the threads through promises. The order in a test is connect or exchange, then bring the wait to
 * its end, then read outcome(), and last check that open connections were closed.
 */
#include "auth/login_listener.h"
#include "auth/login_pages.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/time.h>
#endif
#include <thread>

namespace voxlet::auth {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

// Twice the 5s handed to the wait itself, so a wait that ends by its own limit still reports
// before the test gives up.
constexpr auto deadline = 10s;

// One wait for the callback on a loopback port, run on a thread of its own.
class ListenerRun {
public:
    // The wait is spawned before the thread starts because run() returns at once when its context
    // has no work. The expected address needs the real port, which is known as soon as m_acceptor
    // is bound.
    explicit ListenerRun(PeerCheck peer_check) {
        m_expected = {"127.0.0.1:" + std::to_string(port()), "S7ate", "https://127.0.0.1:9443"};
        asio::co_spawn(
            m_io, wait_for_callback(m_acceptor, m_expected, 5s, std::move(peer_check)),
            asio::bind_cancellation_slot(m_cancel.slot(), [this](const std::exception_ptr& error,
                                                                 Result<std::string> outcome) {
                // An exception and an ordinary failure take different roads: the first is rethrown
                // by outcome(), the second arrives as a Result without a value.
                if (error) {
                    m_outcome.set_exception(error);
                } else {
                    m_outcome.set_value(std::move(outcome));
                }
            }));
        m_thread = std::thread([this] {
            m_io.run();
            m_ran_out.set_value();
        });
    }
    ListenerRun(const ListenerRun&) = delete;
    ListenerRun& operator=(const ListenerRun&) = delete;
    ~ListenerRun() {
        // Stopping first lets run() return even when a connection's task is still waiting. The
        // join must follow before the members go, since the thread uses them and destroying a
        // joinable std::thread ends the process.
        m_io.stop();
        m_thread.join();
    }

    std::uint16_t port() const { return m_acceptor.local_endpoint().port(); }

    // Cancels the wait from outside, as the sign-in's time limit does.
    void cancel() {
        // A cancellation signal is not thread-safe, so it is emitted on the thread that runs the
        // wait and not on the caller's.
        asio::post(m_io, [this] { m_cancel.emit(asio::cancellation_type::terminal); });
    }

    // The wait's outcome; throws what the wait threw.
    Result<std::string> outcome() {
        // A promise gives out its future once, so this can be called a single time per run; a
        // second call throws.
        auto future = m_outcome.get_future();
        if (future.wait_for(deadline) != std::future_status::ready) {
            ADD_FAILURE() << "the wait did not end";
            return fail("(no outcome)");
        }
        return future.get();
    }

    // Whether every task of the wait has ended, so none outlives it.
    bool runs_out_of_work() {
        // Fulfilled when run() returns, which happens by itself only once no handler or task is
        // left. It has to be asked before the destructor, whose stop() would also make run()
        // return.
        return m_ran_out_future.wait_for(deadline) == std::future_status::ready;
    }

    // The socket belongs to m_client_io, which is never run: the client side uses blocking calls
    // only. Sockets must be gone before the ListenerRun, which declaring them after it ensures.
    tcp::socket connect() {
        tcp::socket socket(m_client_io);
        socket.connect({asio::ip::address_v4::loopback(), port()});
        // A watchdog on every read: a connection that is never closed fails the test.
        // Winsock takes the limit in milliseconds, POSIX as a timeval.
#ifdef _WIN32
        const auto limit = static_cast<DWORD>(std::chrono::milliseconds(deadline).count());
#else
        const timeval limit{.tv_sec = std::chrono::seconds(deadline).count(), .tv_usec = 0};
#endif
        ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO,
                     reinterpret_cast<const char*>(&limit), sizeof limit);
        return socket;
    }

    // Sends `request` and reads until the listener closes: its whole answer.
    std::string exchange(const std::string& request) {
        auto socket = connect();
        asio::write(socket, asio::buffer(request));
        return read_to_end(socket);
    }

    std::string callback_request(const std::string& target) const {
        return "GET " + target + " HTTP/1.1\r\nHost: " + m_expected.listener_address + "\r\n\r\n";
    }

    static std::string read_to_end(tcp::socket& socket) {
        std::string received;
        boost::system::error_code error;
        // With no completion condition the read goes on until an error, so eof is the good ending
        // here and a reset counts as a failure. A connection closed without an answer gives "".
        asio::read(socket, asio::dynamic_buffer(received), error);
        EXPECT_EQ(error, asio::error::eof) << "the listener did not close the connection";
        return received;
    }

private:
    asio::io_context m_io;
    asio::io_context m_client_io;
    // Port 0 lets the system pick a free one, so runs side by side do not collide.
    tcp::acceptor m_acceptor{m_io, {asio::ip::address_v4::loopback(), 0}};
    CallbackExpectations m_expected;
    asio::cancellation_signal m_cancel;
    std::promise<Result<std::string>> m_outcome;
    std::promise<void> m_ran_out;
    // Must stay below m_ran_out, from which it is initialised.
    std::future<void> m_ran_out_future = m_ran_out.get_future();
    std::thread m_thread;
};

const PeerCheck trust_all = [](const tcp::socket&) { return true; };

// The idle connection is open and being served when the wait ends, once by a good callback and
// once by cancellation. In both cases it must be closed without a byte sent, and the refused
// favicon request must not end the wait.
TEST(LoginListener, ConnectionsStillOpenEndWithTheWait) {
    enum class Ending { Callback, CancelledFromOutside };
    for (const auto ending : {Ending::Callback, Ending::CancelledFromOutside}) {
        SCOPED_TRACE(ending == Ending::Callback ? "callback" : "cancelled from outside");
        ListenerRun run(trust_all);
        // A browser's spare connection that never sends anything.
        auto idle = run.connect();
        // Accepted in order: once this one is answered, the idle one is being served too.
        EXPECT_EQ(run.exchange(run.callback_request("/favicon.ico")), refusal_response);

        if (ending == Ending::Callback) {
            // The state matches the expected one, and iss matches the expected issuer once its
            // percent escapes are decoded; the code "abc" then becomes the outcome.
            const auto page = run.exchange(run.callback_request(
                "/callback?code=abc&state=S7ate&iss=https%3A%2F%2F127.0.0.1%3A9443"));
            EXPECT_EQ(page, page_response(connected_page_body));
            const auto outcome = run.outcome();
            ASSERT_TRUE(outcome.has_value());
            EXPECT_EQ(*outcome, "abc");
        } else {
            run.cancel();
            const auto outcome = run.outcome();
            ASSERT_FALSE(outcome.has_value());
            EXPECT_EQ(outcome.error().text(), "Login callback failed.");
        }
        EXPECT_EQ(ListenerRun::read_to_end(idle), "");
        EXPECT_TRUE(run.runs_out_of_work()) << "a connection's task outlived the wait";
    }
}

TEST(LoginListener, ABugServingAConnectionEndsTheWaitAndIsNamed) {
    ::testing::internal::CaptureStderr();
    // Connecting is enough to reach the peer check, so no request is sent. Stderr is captured
    // before the run starts, or the line written on its thread could be missed.
    ListenerRun run([](const tcp::socket&) -> bool {
        throw std::runtime_error("the socket table could not be read");
    });
    auto connection = run.connect();
    EXPECT_THROW(
        {
            try {
                (void)run.outcome();
            } catch (const std::runtime_error& bug) {
                EXPECT_STREQ(bug.what(), "the socket table could not be read");
                // Rethrown so that EXPECT_THROW still sees it after the text was compared.
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(ListenerRun::read_to_end(connection), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "voxlet: A sign-in callback connection failed: the socket table could not be "
              "read\n");
}

} // namespace
} // namespace voxlet::auth
