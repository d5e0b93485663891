#pragma once

#include <array>
#include <cstdint>

namespace voxlet::platform {

// The two ends of an accepted IPv4 TCP connection, as this process sees them.
struct TcpConnection {
    std::array<std::uint8_t, 4> local_address{};
    std::uint16_t local_port = 0;
    std::array<std::uint8_t, 4> remote_address{};
    std::uint16_t remote_port = 0;
};

// Tells who holds the other end of a connection on this computer, so a listener on the loopback
// address can serve only programs of the user it runs for.
class ConnectionOwners {
public:
    virtual ~ConnectionOwners() = default;
    // True only when the peer's socket was found and belongs to this process's user.
    virtual bool peer_is_same_user(const TcpConnection& connection) = 0;
};

} // namespace voxlet::platform
