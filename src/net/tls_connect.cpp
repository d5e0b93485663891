/*
 * Opens a TLS connection in four steps, resolve, TCP connect, TLS setup and handshake, all held to
 * one absolute deadline. `connect_tls` makes a fresh strand and runs the whole sequence on it, and
 * the stream it returns keeps that strand as its executor. The first step to fail ends the
 * sequence with its error code.
 */
#include "net/tls_connect.h"

#include "base/as_values.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <openssl/ssl.h>

namespace voxlet::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

// Runs on the connection's strand, so the resolve and its timer never race.
asio::awaitable<boost::system::result<std::unique_ptr<TlsStream>>>
connect_on_strand(asio::strand<asio::any_io_executor> strand, asio::ssl::context& tls,
                  Origin origin, Clock::time_point deadline) {
    tcp::resolver resolver(strand);
    asio::steady_timer limit(strand, deadline);
    // The resolver has no deadline of its own, so it races a timer: `||` takes whichever ends
    // first and cancels the other. Index 1 means that the timer won.
    auto resolved =
        co_await (resolver.async_resolve(origin.host, std::to_string(origin.port), as_values) ||
                  limit.async_wait(as_values));
    if (resolved.index() == 1) {
        co_return boost::system::error_code(beast::error::timeout);
    }
    auto [resolve_error, endpoints] = std::get<0>(std::move(resolved));
    if (resolve_error) {
        co_return resolve_error;
    }

    auto stream = std::make_unique<TlsStream>(strand, tls);
    // SNI carries host names only, so an address skips this call. It has to come before the
    // handshake, whose first message holds the name.
    if (!origin.host_is_address() &&
        SSL_ctrl(stream->native_handle(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                 const_cast<char*>(origin.host.c_str())) != 1) {
        co_return boost::system::error_code(static_cast<int>(::ERR_get_error()),
                                            asio::error::get_ssl_category());
    }
    // The chain is checked according to the context; this callback adds the match against the
    // host, without which a valid certificate for another host would pass.
    stream->set_verify_callback(asio::ssl::host_name_verification(origin.host));

    beast::get_lowest_layer(*stream).expires_at(deadline);
    auto [connect_error, endpoint] =
        co_await beast::get_lowest_layer(*stream).async_connect(endpoints, as_values);
    if (connect_error) {
        co_return connect_error;
    }
    // The deadline is a point in time, so setting it again gives the handshake only what the
    // connect left over.
    beast::get_lowest_layer(*stream).expires_at(deadline);
    auto [handshake_error] =
        co_await stream->async_handshake(asio::ssl::stream_base::client, as_values);
    if (handshake_error) {
        co_return handshake_error;
    }
    co_return std::move(stream);
}

} // namespace

asio::awaitable<boost::system::result<std::unique_ptr<TlsStream>>>
connect_tls(asio::any_io_executor executor, asio::ssl::context& tls, const Origin& origin,
            Clock::time_point deadline) {
    auto strand = asio::make_strand(executor);
    co_return co_await asio::co_spawn(strand, connect_on_strand(strand, tls, origin, deadline),
                                      asio::use_awaitable);
}

} // namespace voxlet::net
