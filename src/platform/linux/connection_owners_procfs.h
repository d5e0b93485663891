#pragma once

#include "platform/connection_owners.h"

#include <optional>
#include <string_view>

namespace voxlet::platform {

// Finds the peer's socket in the kernel's socket tables (/proc/net/tcp and /proc/net/tcp6, for a
// peer that connected through an IPv4-mapped IPv6 address) and compares its owner with this
// process's effective user.
class ProcNetConnectionOwners final : public ConnectionOwners {
public:
    bool peer_is_same_user(const TcpConnection& connection) override;
};

// The owner of the peer's socket of `connection` in one table in the format of /proc/net/tcp
// (`ipv6` false) or /proc/net/tcp6, or nothing when the table does not list it.
std::optional<unsigned> peer_owner_in_table(std::string_view table, const TcpConnection& connection,
                                            bool ipv6);

} // namespace voxlet::platform
