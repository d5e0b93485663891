#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <memory>

namespace voxlet::net {

// Closes a socket when a deadline passes, unless the guard ends first, so the operation in flight
// on it ends with an error; `passed()` then tells a time-out from any other failure. It bounds a
// connection's steps without a timer layer under the stream, which every read and write would
// pass through. Made, fired and ended on the socket's own executor, which runs one handler at a
// time.
class SocketDeadline {
public:
    SocketDeadline(boost::asio::ip::tcp::socket& socket,
                   std::chrono::steady_clock::time_point deadline);
    ~SocketDeadline();
    SocketDeadline(const SocketDeadline&) = delete;
    SocketDeadline& operator=(const SocketDeadline&) = delete;
    SocketDeadline(SocketDeadline&&) = delete;
    SocketDeadline& operator=(SocketDeadline&&) = delete;

    [[nodiscard]] bool passed() const;

private:
    struct Shared {
        explicit Shared(const boost::asio::any_io_executor& executor) : timer(executor) {}
        boost::asio::steady_timer timer;
        bool fired = false;
        // Set when the guard ends: a firing already queued then leaves the socket alone, which
        // may be gone by the time it runs.
        bool ended = false;
    };
    std::shared_ptr<Shared> m_shared;
};

} // namespace voxlet::net
