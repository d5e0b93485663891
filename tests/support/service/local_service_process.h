#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace voxlet::testing {

// What the local service announces once it listens.
struct ServiceInfo {
    std::string base_url;
    std::string ca_file;
    std::string control_token;
    std::filesystem::path log_file;
};

// The running service as its starter knows it.
struct ServiceProcess {
    std::int64_t id = -1;
    std::filesystem::path folder;
};

// Starts the local service with the `transcriber` option (local_service_process_posix.cpp), or,
// in the Windows build, takes the one tests/support/service/with-local-service started for the
// test program on the Linux side (local_service_process_windows.cpp). Throws when there is none.
ServiceInfo start_local_service(const std::string& transcriber, ServiceProcess& process);

// Ends a service this program started, and removes its folder.
void stop_local_service(ServiceProcess& process);

} // namespace voxlet::testing
