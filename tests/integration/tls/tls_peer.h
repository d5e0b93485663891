#pragma once

#include "peer_process.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace voxlet::testing {

// OpenSSL's s_server on a free loopback port, serving `certificate`: it completes handshakes and
// prints whatever a client sends after one, so a test sees whether a request left the client.
class TlsPeer {
public:
    struct Options {
        std::filesystem::path certificate;
        std::filesystem::path key;
        bool only_tls_1_1 = false;
    };

    TlsPeer(const Options& options, const std::filesystem::path& output)
        : m_output(output), m_port(free_port()), m_process(arguments(options, m_port), m_output) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (output_text().find("ACCEPT") == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("openssl s_server did not start: " + output_text());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    TlsPeer(const TlsPeer&) = delete;
    TlsPeer& operator=(const TlsPeer&) = delete;

    std::uint16_t port() const { return m_port; }

    // Whether a client sent `text`; s_server prints what it receives with a delay, so this waits
    // for it a few seconds.
    bool received(const std::string& text) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (output_text().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Everything the server printed: its own messages and what clients sent.
    std::string output_text() const {
        std::ifstream in(m_output, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static std::vector<std::string> arguments(const Options& options, std::uint16_t port) {
        // s_server ends at the end of its input, which PeerProcess keeps open while it runs.
        std::vector<std::string> words{"s_server",
                                       "-accept",
                                       "127.0.0.1:" + std::to_string(port),
                                       "-cert",
                                       options.certificate.string(),
                                       "-key",
                                       options.key.string()};
        if (options.only_tls_1_1) {
            // OpenSSL 3 allows TLS 1.1 only at security level 0.
            words.insert(words.end(), {"-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0"});
        }
        return words;
    }

    static std::uint16_t free_port() {
        boost::asio::io_context io;
        boost::asio::ip::tcp::acceptor probe(
            io, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
        return probe.local_endpoint().port();
    }

    std::filesystem::path m_output;
    std::uint16_t m_port;
    PeerProcess m_process;
};

} // namespace voxlet::testing
