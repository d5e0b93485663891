/*
 * Checks how the process at the far end of a loopback connection is found in the system's TCP
 * table. One test makes a real connection within this process and puts it to both the table lookup
 * and the same-user check; the other uses a hand-made table, so its rows and process numbers are
 * known. Both describe the connection from the accepting side, with the client as the remote end.
 */
#include "platform/windows/connection_owners_tcp_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <winsock2.h>

namespace voxlet::platform {
namespace {

// Owns one socket and closes it at the end of its scope. Copying is barred because two owners
// would close the same socket twice.
class Socket {
public:
    Socket() : m_socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {}
    explicit Socket(SOCKET socket) : m_socket(socket) {}
    ~Socket() {
        if (m_socket != INVALID_SOCKET) {
            closesocket(m_socket);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    [[nodiscard]] SOCKET get() const { return m_socket; }

private:
    SOCKET m_socket;
};

void copy_end(const sockaddr_in& end, std::array<std::uint8_t, 4>& address, std::uint16_t& port) {
    std::memcpy(address.data(), &end.sin_addr, 4);
    port = ntohs(end.sin_port);
}

TEST(TcpTableConnectionOwners, PeerOfThisUserIsRecognisedAndAnUnknownOneIsNot) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    const Socket listener;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0, so the system picks a free one; getsockname then writes it into the same
    // structure, which connect uses.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener.get(), 1), 0);
    int length = sizeof(address);
    ASSERT_EQ(getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    const Socket client;
    // The system completes the handshake from the listen queue, so this blocking connect returns
    // before accept is called and one thread is enough.
    ASSERT_EQ(connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const Socket accepted(accept(listener.get(), nullptr, nullptr));
    ASSERT_NE(accepted.get(), INVALID_SOCKET);

    // The listener's view of the accepted connection, as the sign-in listener asks it.
    TcpConnection connection;
    sockaddr_in end{};
    length = sizeof(end);
    getsockname(accepted.get(), reinterpret_cast<sockaddr*>(&end), &length);
    copy_end(end, connection.local_address, connection.local_port);
    // The calls overwrite the length, so it is set again before each.
    length = sizeof(end);
    getpeername(accepted.get(), reinterpret_cast<sockaddr*>(&end), &length);
    copy_end(end, connection.remote_address, connection.remote_port);

    // Windows names the owning process; Wine 8 names none (0) for every socket, and then no peer
    // may pass.
    DWORD size = 0;
    // With no buffer this call only reports the size needed; the second one fills the table.
    GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
    std::vector<std::byte> table(size);
    ASSERT_EQ(GetExtendedTcpTable(table.data(), &size, FALSE, AF_INET,
                                  TCP_TABLE_OWNER_PID_CONNECTIONS, 0),
              static_cast<DWORD>(NO_ERROR));
    const auto owner = peer_process_in_table(
        *reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(table.data()), connection);
    ASSERT_TRUE(owner) << "the client's socket is in the table";
    TcpTableConnectionOwners owners;
    EXPECT_EQ(owners.peer_is_same_user(connection), *owner != 0);
    TcpConnection unknown = connection;
    unknown.remote_port = static_cast<std::uint16_t>(connection.remote_port + 1);
    EXPECT_FALSE(owners.peer_is_same_user(unknown)) << "no such socket, so no such user";
    WSACleanup();
}

TEST(PeerProcessInTable, FindsThePeersEndNotTheListenersOwn) {
    // Three rows in network byte order, as the system lists them.
    std::vector<std::byte> buffer(sizeof(MIB_TCPTABLE_OWNER_PID) +
                                  2 * sizeof(MIB_TCPROW_OWNER_PID));
    auto& table = *reinterpret_cast<MIB_TCPTABLE_OWNER_PID*>(buffer.data());
    const DWORD loopback = htonl(INADDR_LOOPBACK);
    // The table type already includes one row, so the buffer adds room for two more.
    table.dwNumEntries = 3;
    // The listener's own end, from 8443 to 51000. A lookup that did not swap the ends would stop
    // here and answer 7.
    table.table[0] = {MIB_TCP_STATE_ESTAB, loopback, htons(8443), loopback, htons(51000), 7};
    table.table[1] = {MIB_TCP_STATE_ESTAB, loopback, htons(51000), loopback, htons(8443), 42};
    table.table[2] = {MIB_TCP_STATE_ESTAB, loopback, htons(51001), loopback, htons(9000), 9};
    TcpConnection connection{{127, 0, 0, 1}, 8443, {127, 0, 0, 1}, 51000};
    // The peer's row is the mirror image: its local port 51000 is the connection's remote port,
    // and its remote port 8443 the local one.
    EXPECT_EQ(peer_process_in_table(table, connection), std::optional<DWORD>(42));
    connection.remote_port = 51001;
    // The last row does have local port 51001 but leads to 9000, so matching the peer's port alone
    // would give 9.
    EXPECT_EQ(peer_process_in_table(table, connection), std::nullopt);
}

} // namespace
} // namespace voxlet::platform
