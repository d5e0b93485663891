#include "platform/windows/connection_owners_tcp_table.h"

#include "platform/windows/win32_handles.h"

#include <cstring>
#include <optional>
#include <vector>
#include <winsock2.h>

namespace voxlet::platform {

namespace {

DWORD address_of(const std::array<std::uint8_t, 4>& address) {
    DWORD value = 0;
    std::memcpy(&value, address.data(), sizeof(value)); // the table keeps network order too
    return value;
}

DWORD port_of(std::uint16_t port) {
    return htons(port);
}

// The process whose socket is the peer's end of `connection`.
std::optional<DWORD> peer_process(const TcpConnection& connection) {
    std::vector<std::byte> table;
    DWORD size = 0;
    DWORD status = ERROR_INSUFFICIENT_BUFFER;
    // The table may grow between the two calls; ask again until it fits.
    for (int attempt = 0; attempt < 4 && status == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        table.resize(size);
        status = GetExtendedTcpTable(table.empty() ? nullptr : table.data(), &size, FALSE, AF_INET,
                                     TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
    }
    if (status != NO_ERROR) {
        return std::nullopt;
    }
    return peer_process_in_table(*reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(table.data()),
                                 connection);
}

// The user a process runs for, as the bytes of its security identifier.
std::optional<std::vector<std::byte>> user_of(HANDLE process) {
    HANDLE raw_token = nullptr;
    if (OpenProcessToken(process, TOKEN_QUERY, &raw_token) == FALSE) {
        return std::nullopt;
    }
    const KernelHandle token(raw_token);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<std::byte> buffer(size);
    if (size == 0 ||
        GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size) == FALSE) {
        return std::nullopt;
    }
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    if (IsValidSid(user->User.Sid) == FALSE) {
        return std::nullopt;
    }
    const DWORD length = GetLengthSid(user->User.Sid);
    const auto* first = static_cast<const std::byte*>(user->User.Sid);
    return std::vector<std::byte>(first, first + length);
}

} // namespace

std::optional<DWORD> peer_process_in_table(const MIB_TCPTABLE_OWNER_PID& table,
                                           const TcpConnection& connection) {
    for (DWORD index = 0; index < table.dwNumEntries; ++index) {
        const MIB_TCPROW_OWNER_PID& row = table.table[index];
        // The peer's local end is this connection's remote end.
        if (row.dwLocalAddr == address_of(connection.remote_address) &&
            (row.dwLocalPort & 0xffffU) == port_of(connection.remote_port) &&
            row.dwRemoteAddr == address_of(connection.local_address) &&
            (row.dwRemotePort & 0xffffU) == port_of(connection.local_port)) {
            return row.dwOwningPid;
        }
    }
    return std::nullopt;
}

bool TcpTableConnectionOwners::peer_is_same_user(const TcpConnection& connection) {
    const auto pid = peer_process(connection);
    if (!pid || *pid == 0) {
        return false;
    }
    const KernelHandle peer(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, *pid));
    if (!peer) {
        return false; // a process this user may not even look at is not this user's
    }
    const auto theirs = user_of(peer.get());
    const auto ours = user_of(GetCurrentProcess());
    return theirs && ours && *theirs == *ours;
}

} // namespace voxlet::platform
