#pragma once

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <array>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace voxlet::testing {

// A TLS server of the test's own on a free loopback port, serving `certificate`: it completes
// handshakes and records whatever a client sends after one, so a test sees whether a request left
// the client. It runs inside the test program, so the same peer serves the Linux build and the
// Windows build under Wine, where a separate server program cannot be kept up on a pipe.
class TlsPeer {
public:
    struct Options {
        std::filesystem::path certificate;
        std::filesystem::path key;
        bool only_tls_1_1 = false;
    };

    explicit TlsPeer(const Options& options)
        : m_context(context(options)),
          m_acceptor(m_io, {boost::asio::ip::address_v4::loopback(), 0}) {
        boost::asio::co_spawn(m_io, accept(), boost::asio::detached);
        m_thread = std::thread([this] { m_io.run(); });
    }
    ~TlsPeer() {
        m_io.stop();
        m_thread.join();
    }
    TlsPeer(const TlsPeer&) = delete;
    TlsPeer& operator=(const TlsPeer&) = delete;

    std::uint16_t port() const { return m_acceptor.local_endpoint().port(); }

    // Whether a client sent `text`; a request may still be on its way when the client's call
    // returns, so this waits for it a few seconds.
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

    // What happened to each connection and everything clients sent after a handshake.
    std::string output_text() const {
        const std::lock_guard lock(m_mutex);
        return m_output;
    }

private:
    using Stream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket>;

    static boost::asio::ssl::context context(const Options& options) {
        boost::asio::ssl::context context(boost::asio::ssl::context::tls_server);
        // OpenSSL reads file names as UTF-8 on every system.
        const auto certificate = options.certificate.u8string();
        const auto key = options.key.u8string();
        context.use_certificate_chain_file(reinterpret_cast<const char*>(certificate.c_str()));
        context.use_private_key_file(reinterpret_cast<const char*>(key.c_str()),
                                     boost::asio::ssl::context::pem);
        if (options.only_tls_1_1) {
            SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_1_VERSION);
            SSL_CTX_set_max_proto_version(context.native_handle(), TLS1_1_VERSION);
            // OpenSSL 3 allows TLS 1.1 only at security level 0.
            SSL_CTX_set_cipher_list(context.native_handle(), "DEFAULT:@SECLEVEL=0");
        }
        return context;
    }

    boost::asio::awaitable<void> accept() {
        for (;;) {
            auto [error, socket] =
                co_await m_acceptor.async_accept(boost::asio::as_tuple(boost::asio::use_awaitable));
            if (error) {
                co_return;
            }
            boost::asio::co_spawn(m_io, serve(Stream(std::move(socket), m_context)),
                                  boost::asio::detached);
        }
    }

    boost::asio::awaitable<void> serve(Stream stream) {
        using boost::asio::as_tuple;
        using boost::asio::use_awaitable;
        auto [refused] = co_await stream.async_handshake(Stream::server, as_tuple(use_awaitable));
        if (refused) {
            note("[handshake failed: " + refused.message() + "]\n");
            co_return;
        }
        note("[handshake done]\n");
        std::array<char, 4096> buffer{};
        for (;;) {
            auto [error, size] = co_await stream.async_read_some(boost::asio::buffer(buffer),
                                                                 as_tuple(use_awaitable));
            note(std::string(buffer.data(), size));
            if (error) {
                note("[connection ended: " + error.message() + "]\n");
                co_return;
            }
        }
    }

    void note(const std::string& text) {
        const std::lock_guard lock(m_mutex);
        m_output += text;
    }

    boost::asio::ssl::context m_context;
    // After the context: the connections it ends when it goes use the context.
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    mutable std::mutex m_mutex;
    std::string m_output; // guarded by m_mutex
    std::thread m_thread; // last, so it starts after everything it uses
};

} // namespace voxlet::testing
