#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace voxlet::service::test {

inline const std::vector<std::string> default_service_arguments{"--transcriber", "digest",
                                                                "--auto-approve"};

// The local service binary, started on an ephemeral port in a fresh data folder; stopped when
// this object goes away.
class ServiceProcess {
public:
    explicit ServiceProcess(std::vector<std::string> arguments = default_service_arguments);
    // Started in the given data folder, which outlives it (for restarts over the same data).
    ServiceProcess(const std::filesystem::path& data_dir, std::vector<std::string> arguments);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    const std::string& base_url() const { return m_base_url; }
    const std::string& ca_file() const { return m_ca_file; }
    const std::string& control_token() const { return m_control_token; }
    unsigned short port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    // The JSON line the service printed when it started listening.
    const nlohmann::json& start_line() const { return m_start_line; }
    // True while the process has not exited.
    bool running();

    const std::filesystem::path& data_dir() const { return m_data_dir; }

private:
    void start(std::vector<std::string> arguments);

    std::filesystem::path m_data_dir;
    bool m_owns_data_dir = false;
    pid_t m_pid = -1;
    std::string m_base_url;
    std::string m_ca_file;
    std::string m_control_token;
    unsigned short m_port = 0;
    nlohmann::json m_start_line;
};

} // namespace voxlet::service::test
