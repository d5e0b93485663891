#include "platform/linux/connection_owners_procfs.h"

#include <gtest/gtest.h>

#include <bit>

namespace voxlet::platform {
namespace {

// The kernel prints addresses word by word in the machine's byte order; these tables are what a
// little-endian machine shows.
constexpr std::string_view tcp_table =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n"
    "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 "
    "11 1 0000000000000000 100 0 0 10 0\n"
    "   1: 0100007F:1F90 0100007F:D431 01 00000000:00000000 00:00000000 00000000     0        0 "
    "12 1 0000000000000000 20 4 30 10 -1\n"
    "   2: 0100007F:D431 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "13 1 0000000000000000 20 4 30 10 -1\n";

constexpr std::string_view tcp6_table =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0000000000000000FFFF00000100007F:D432 0000000000000000FFFF00000100007F:1F90 01 "
    "00000000:00000000 00:00000000 00000000 65534        0 14 1 0000000000000000 20 4 30 10 -1\n";

TcpConnection connection(std::uint16_t remote_port) {
    return TcpConnection{{127, 0, 0, 1}, 8080, {127, 0, 0, 1}, remote_port};
}

TEST(ConnectionOwners, FindsThePeersSocketNotOurOwnEnd) {
    if constexpr (std::endian::native != std::endian::little) {
        GTEST_SKIP() << "the sample tables are a little-endian machine's";
    }
    const struct {
        std::string_view table;
        bool ipv6;
        std::uint16_t remote_port;
        std::optional<unsigned> owner;
    } cases[] = {
        {tcp_table, false, 54321, 1000u},        // our accepted socket says 0; the peer's says 1000
        {tcp_table, false, 54322, std::nullopt}, // not in this table
        {tcp6_table, true, 54322, 65534u},       // a peer that came through a mapped IPv6 address
        {"", false, 54321, std::nullopt},
        {"heading\n   0: garbage\n", false, 54321, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(peer_owner_in_table(c.table, connection(c.remote_port), c.ipv6), c.owner)
            << c.table << " port " << c.remote_port;
    }
}

} // namespace
} // namespace voxlet::platform
