#pragma once

#include "platform/connection_owners.h"
#include "platform/windows/win32_handles.h"

#include <iphlpapi.h>
#include <optional>

namespace voxlet::platform {

// Finds the peer's socket in the system's table of IPv4 TCP connections with their owning
// processes (GetExtendedTcpTable) and compares the user of that process with this process's user.
class TcpTableConnectionOwners final : public ConnectionOwners {
public:
    bool peer_is_same_user(const TcpConnection& connection) override;
};

// The process that owns the peer's end of `connection` in `table`, or none when the table does
// not list that end. Wine lists every socket with the owner 0, which no user owns.
std::optional<DWORD> peer_process_in_table(const MIB_TCPTABLE_OWNER_PID& table,
                                           const TcpConnection& connection);

} // namespace voxlet::platform
