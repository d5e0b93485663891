#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace voxlet::testing {

// A peer program the test starts: its standard input stays open while it runs, its output and
// errors go to a file. Each system starts and stops it its own way (peer_process_posix.cpp,
// peer_process_windows.cpp).
class PeerProcess {
public:
    // `arguments` follow the program; throws when the program cannot be started.
    PeerProcess(const std::vector<std::string>& arguments, const std::filesystem::path& output);
    // Ends the program and waits for it.
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

private:
    std::intptr_t m_process = -1;
    std::intptr_t m_input = -1;
};

} // namespace voxlet::testing
