/*
 * Arms a timer on the socket's executor that closes the socket at the deadline, and disarms it
 * when the guard is destroyed.
 */
#include "net/socket_deadline.h"

namespace voxlet::net {

SocketDeadline::SocketDeadline(boost::asio::ip::tcp::socket& socket,
                               std::chrono::steady_clock::time_point deadline)
    : m_shared(std::make_shared<Shared>(socket.get_executor())) {
    m_shared->timer.expires_at(deadline);
    // The handler holds its own reference to the shared state, because even a cancelled wait
    // completes later, after the guard is gone.
    m_shared->timer.async_wait(
        [shared = m_shared, &socket](const boost::system::error_code& error) {
            if (error || shared->ended) {
                return;
            }
            shared->fired = true;
            boost::system::error_code ignored;
            socket.close(ignored);
        });
}

SocketDeadline::~SocketDeadline() {
    m_shared->ended = true;
    m_shared->timer.cancel();
}

bool SocketDeadline::passed() const {
    return m_shared->fired;
}

} // namespace voxlet::net
