/*
 * Builds the TLS context that client connections share, limited to TLS 1.2 and later and requiring
 * a verified server certificate. Trust comes from the compiled-in roots plus an optional file, and
 * a context without a single usable built-in root is refused.
 */
#include "net/tls_context.h"

#include "net/builtin_root_certificates.h"

#include <boost/asio/buffer.hpp>

namespace voxlet::net {

namespace ssl = boost::asio::ssl;

Result<std::shared_ptr<ssl::context>> make_client_tls_context(const std::string& extra_ca_file) {
    auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
    boost::system::error_code error;
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                             ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                             ssl::context::no_tlsv1_1,
                         error);
    // Without `verify_peer` a client handshake would go through even when the server's certificate
    // fails verification.
    context->set_verify_mode(ssl::verify_peer, error);
    std::size_t trusted = 0;
    for (const std::string_view certificate : builtin_root_certificates()) {
        boost::system::error_code ignored;
        // One unreadable root must not cost the others.
        context->add_certificate_authority(
            boost::asio::buffer(certificate.data(), certificate.size()), ignored);
        // Counts the roots that loaded: with 3 given and 1 unreadable, `trusted` is 2 and setup
        // goes on.
        trusted += ignored ? 0 : 1;
    }
    if (trusted == 0) {
        return fail("The built-in root certificates could not be loaded.");
    }
    // An empty name means no extra file; a named one that can't be loaded fails the whole setup.
    if (!extra_ca_file.empty()) {
        context->load_verify_file(extra_ca_file, error);
        if (error) {
            return fail("The extra certificate authority file " + extra_ca_file +
                        " could not be read.");
        }
    }
    return context;
}

} // namespace voxlet::net
