/*
 * Starts the service and runs it until SIGINT or SIGTERM. The data folder comes first, because the
 * certificates and the kept sign-ins live in it; then come the transcriber, the TLS setup and the
 * listening socket, whose port the shared ServiceContext needs. A setup step that reports an error
 * ends the program with status 1 and a sentence on stderr, while stdout carries one JSON line for
 * whoever launched it.
 */
#include "certificates.h"
#include "crypto_util.h"
#include "http_server.h"
#include "options.h"
#include "sign_in_file.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <nlohmann/json.hpp>

#include <csignal>
#include <iostream>

namespace {

using namespace voxlet::service;

int fail(const std::string& sentence) {
    std::cerr << "voxlet-local-service: " << sentence << '\n';
    return 1;
}

Result<void> prepare_data_dir(const std::filesystem::path& data_dir) {
    std::error_code error;
    // The result is false when the folder already existed, which is not an error.
    bool created = std::filesystem::create_directories(data_dir, error);
    if (error) {
        return Sentence{"Could not create the data folder " + data_dir.string() + "."};
    }
    // The folder holds the private keys, so only its owner may look inside. A folder that
    // already existed keeps its permissions; the key files are owner-only anyway.
    if (created) {
        std::filesystem::permissions(data_dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    // Without this, writing to a connection the client has closed could kill the process instead
    // of returning an error.
    std::signal(SIGPIPE, SIG_IGN);
    auto options = parse_options(argc, argv);
    if (!options) {
        std::cerr << usage;
        return fail(options.error().text);
    }
    if (auto prepared = prepare_data_dir(options->data_dir); !prepared) {
        return fail(prepared.error().text);
    }
    auto files = ensure_certificates(options->data_dir);
    if (!files) {
        return fail(files.error().text);
    }
    auto transcriber = create_transcriber(options->transcription);
    if (!transcriber) {
        return fail(transcriber.error().text);
    }
    if (!transcriber->notice.empty()) {
        std::cerr << "voxlet-local-service: " << transcriber->notice << '\n';
    }

    // The hint of 1 tells Asio that a single thread runs the loop, here the main thread in
    // io.run().
    asio::io_context io(1);
    asio::ssl::context tls(asio::ssl::context::tls_server);
    boost::system::error_code tls_error;
    tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                        asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                        asio::ssl::context::no_tlsv1_1,
                    tls_error);
    tls.use_certificate_chain_file(files->server_certificate.string(), tls_error);
    // The key is loaded only after the chain succeeded, so its result cannot overwrite an earlier
    // error.
    if (!tls_error) {
        tls.use_private_key_file(files->server_key.string(), asio::ssl::context::pem, tls_error);
    }
    if (tls_error) {
        return fail("Could not load the server certificate from the data folder.");
    }

    asio::ip::tcp::acceptor acceptor(io);
    boost::system::error_code bind_error;
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), options->port);
    acceptor.open(endpoint.protocol(), bind_error);
    if (!bind_error) {
        // Lets a restarted service bind its port again while old connections still linger in
        // TIME_WAIT.
        acceptor.set_option(asio::socket_base::reuse_address(true), bind_error);
        acceptor.bind(endpoint, bind_error);
    }
    if (!bind_error) {
        acceptor.listen(asio::socket_base::max_listen_connections, bind_error);
    }
    if (bind_error) {
        return fail("Could not listen on 127.0.0.1 port " + std::to_string(options->port) + ".");
    }

    const std::uint16_t port = acceptor.local_endpoint().port();
    const std::string base_url = "https://127.0.0.1:" + std::to_string(port);
    Switches defaults;
    defaults.auto_approve = options->auto_approve;
    ServiceContext context(base_url, port, random_token(32), defaults, *transcriber->transcriber);
    // Runs before the listener is spawned, so no request is served until this has succeeded.
    if (auto kept = keep_sign_ins(options->data_dir, context.oauth); !kept) {
        return fail(kept.error().text);
    }

    asio::signal_set signals(io, SIGINT, SIGTERM);
    // The handler captures locals by reference, which holds because main stays in io.run() until
    // the loop ends. Stopping the loop abandons pending work instead of waiting for open
    // connections.
    signals.async_wait([&](const boost::system::error_code&, int) {
        boost::system::error_code ignored;
        acceptor.close(ignored);
        io.stop();
    });
    asio::co_spawn(io, run_listener(context, acceptor, tls), [](std::exception_ptr failure) {
        if (failure) {
            std::cerr << "voxlet-local-service: the listener stopped unexpectedly.\n";
        }
    });

    nlohmann::json start_line{
        {"base_url", base_url},
        {"ca_file", std::filesystem::absolute(files->ca_certificate).string()},
        {"control_token", context.control_token},
        {"transcriber", transcriber->name},
        {"transcriber_notice", transcriber->notice}};
    if (transcriber->threads > 0) {
        start_line["transcriber_threads"] = transcriber->threads;
    }
    // The socket is already listening, so a launcher may connect as soon as it reads this line;
    // std::endl flushes it through a pipe at once.
    std::cout << start_line.dump() << std::endl;
    std::cerr << "voxlet-local-service: listening on " << base_url << '\n';
    io.run();
    // Waits for the pool before the locals of main, the transcriber among them, are destroyed.
    context.transcriber_pool.join();
    return 0;
}
