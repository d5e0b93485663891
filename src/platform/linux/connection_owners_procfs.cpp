/*
 * Decides whether the other end of a local TCP connection belongs to this process's user. Each
 * kernel table is read whole, then searched line by line for the socket whose ends mirror ours,
 * and its uid column is compared with the effective user. IPv4 and IPv6 rows are brought to one
 * address form so that a single comparison serves both. A peer that cannot be found counts as
 * another user.
 */
#include "platform/linux/connection_owners_procfs.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace voxlet::platform {

namespace {

// The tables of a busy machine are large, but not this large; anything longer is not read on.
constexpr std::size_t table_size_limit = 16 * 1024 * 1024;

struct Endpoint {
    std::array<std::uint8_t, 16> address{}; // IPv4 addresses in IPv4-mapped IPv6 form
    std::uint16_t port = 0;
    bool operator==(const Endpoint&) const = default;
};

// Builds ::ffff:a.b.c.d: ten zero bytes, two of 0xff, then the IPv4 address. A tcp6 row for an
// IPv4 peer holds the same bytes.
Endpoint mapped(const std::array<std::uint8_t, 4>& address, std::uint16_t port) {
    Endpoint endpoint;
    endpoint.address[10] = 0xff;
    endpoint.address[11] = 0xff;
    std::memcpy(endpoint.address.data() + 12, address.data(), 4);
    endpoint.port = port;
    return endpoint;
}

// The whole text must be one number that fits the type: a stray character stops the parse early
// and an overflow sets the error, and both give nothing.
template <typename Number> std::optional<Number> parse_hex(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "0100007F:1F90" or the 32-digit IPv6 form. The kernel prints each 32-bit word of the address
// as a number in the machine's own byte order, so the word's bytes in memory are the address's.
std::optional<Endpoint> parse_endpoint(std::string_view text, bool ipv6) {
    const std::size_t digits = ipv6 ? 32 : 8;
    // The 5 stands for the colon and four port digits, so an IPv4 field has 13 characters.
    // Checking the size first keeps the index in range.
    if (text.size() != digits + 5 || text[digits] != ':') {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t word = 0; word < digits / 8; ++word) {
        const auto value = parse_hex<std::uint32_t>(text.substr(word * 8, 8));
        if (!value) {
            return std::nullopt;
        }
        std::memcpy(bytes.data() + word * 4, &*value, 4);
    }
    const auto port = parse_hex<std::uint16_t>(text.substr(digits + 1));
    if (!port) {
        return std::nullopt;
    }
    if (ipv6) {
        return Endpoint{bytes, *port};
    }
    return mapped({bytes[0], bytes[1], bytes[2], bytes[3]}, *port);
}

std::optional<std::string> read_table(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string text;
    std::vector<char> block(64 * 1024);
    // The last, partly filled block makes read() fail but still has a count. The read after it
    // counts 0 and ends the loop.
    while (file.read(block.data(), static_cast<std::streamsize>(block.size())) ||
           file.gcount() > 0) {
        text.append(block.data(), static_cast<std::size_t>(file.gcount()));
        if (text.size() > table_size_limit) {
            return std::nullopt;
        }
    }
    return text;
}

} // namespace

std::optional<unsigned> peer_owner_in_table(std::string_view table, const TcpConnection& connection,
                                            bool ipv6) {
    // The peer's socket is the one whose own end is our remote end and the other way round.
    const Endpoint peer_local = mapped(connection.remote_address, connection.remote_port);
    const Endpoint peer_remote = mapped(connection.local_address, connection.local_port);
    std::istringstream lines{std::string(table)};
    std::string line;
    std::getline(lines, line); // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot;
        std::string local;
        std::string remote;
        std::string state;
        std::string queues;
        std::string timer;
        std::string retransmits;
        std::string uid;
        // The uid is the eighth field: both queue sizes are joined by a colon into one word, and
        // so are the timer's values.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >>
              uid)) {
            continue;
        }
        // An endpoint that does not parse is an empty optional, which is unequal to any endpoint,
        // so its row is skipped.
        if (parse_endpoint(local, ipv6) != peer_local ||
            parse_endpoint(remote, ipv6) != peer_remote) {
            continue;
        }
        unsigned owner = 0;
        const auto [end, error] = std::from_chars(uid.data(), uid.data() + uid.size(), owner);
        if (error != std::errc{} || end != uid.data() + uid.size()) {
            return std::nullopt;
        }
        return owner;
    }
    return std::nullopt;
}

bool ProcNetConnectionOwners::peer_is_same_user(const TcpConnection& connection) {
    for (const bool ipv6 : {false, true}) {
        const auto table = read_table(ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp");
        if (!table) {
            continue;
        }
        // The first table that lists the peer decides, even when the answer is no; the second is
        // read only if the first gave no owner.
        if (const auto owner = peer_owner_in_table(*table, connection, ipv6)) {
            return *owner == ::geteuid();
        }
    }
    return false;
}

} // namespace voxlet::platform
