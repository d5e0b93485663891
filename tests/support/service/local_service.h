#pragma once

#include "https_request.h"
#include "local_service_process.h"

#include <boost/beast/http/verb.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace voxlet::testing {

// The local Voxlet service, started on an ephemeral loopback port with auto-approval, and
// stopped when this object ends. Its log goes to a file that tests can search.
class LocalService {
public:
    // `transcriber` is the service's --transcriber option.
    explicit LocalService(const std::string& transcriber = "fixed:hello");
    ~LocalService();
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    const std::string& base_url() const { return m_base_url; }
    const std::string& ca_file() const { return m_ca_file; }
    std::uint16_t port() const { return m_port; }
    std::string log_text() const;

    // Calls the control API; fails the test on an error status.
    nlohmann::json control(boost::beast::http::verb method, const std::string& path,
                           const nlohmann::json& body = nullptr);
    // Back to the start: switches, faults, allowance, request log.
    void reset();
    void add_fault(const nlohmann::json& fault);
    void set_switches(const nlohmann::json& switches);
    // The requests the service received for `path` (and `method` when given).
    std::vector<nlohmann::json> requests_to(const std::string& path,
                                            const std::string& method = "");

    // One HTTPS request to the service, verified against its CA (a test's own client).
    HttpReply https(boost::beast::http::verb method, const std::string& target,
                    const std::string& body = "", const std::string& bearer = "");

private:
    ServiceProcess m_process;
    std::filesystem::path m_log_file;
    std::string m_base_url;
    std::string m_ca_file;
    std::string m_control_token;
    std::uint16_t m_port = 0;
};

// Sends raw bytes to a TCP port on 127.0.0.1 and returns everything that comes back until the
// peer closes (at most `limit_seconds`).
std::string raw_exchange(std::uint16_t port, const std::string& bytes, int limit_seconds = 10);

// The secret stored by the program, read with secret-tool; empty when none.
std::string stored_secret();

} // namespace voxlet::testing
