#include "app/app.h"
#include "app/runtime.h"
#include "auth/account_refresh.h"
#include "dictation/dictation_protocol.h"
#include "platform/fake/fake_platform.h"
#include "program/make_app.h"
#include "test_certificates.h"
#include "tls_peer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/url/parse.hpp>
#include <gtest/gtest.h>

#include <random>

namespace voxlet {
namespace {

using testing::TestCertificates;
using testing::TlsPeer;

const std::string refresh_token = "refresh-token-that-must-stay-home";
const std::string access_token = "access-token-that-must-stay-home";
const std::string stream_path = "/desktop/stream/0123456789abcdef0123456789abcdef";

// A client over fakes whose service is the peer on `port`, signed in with an access token that
// has run out, so its first request presents the refresh token.
struct Client {
    Client(const std::filesystem::path& folder, std::uint16_t port, const std::string& ca_file)
        : platform(folder), base_url("https://127.0.0.1:" + std::to_string(port)) {
        app::Timings timings;
        timings.request_limit = std::chrono::seconds(3);
        timings.stream_open = std::chrono::seconds(3);
        composed = program::make_app(platform.facilities(), runtime.executor(),
                                     runtime.blocking_executor(), timings,
                                     app::ServiceAddresses{base_url, base_url, ca_file})
                       .value();
        application = &composed->app;
        composed->account.session = auth::AuthSession{"client", refresh_token, access_token,
                                                      std::chrono::steady_clock::now()};
    }
    ~Client() { runtime.shutdown(); }

    template <typename Awaitable> auto run(Awaitable task) {
        return boost::asio::co_spawn(application->executor(), std::move(task),
                                     boost::asio::use_future)
            .get();
    }

    // The HTTPS path: the quota, preceded by the token refresh it needs.
    Result<nlohmann::json> https_request() {
        return run(
            auth::refresh_account(*application, composed->service_client, composed->account));
    }

    // The WSS path: the dictation stream's opening handshake, to the peer on `port`.
    std::optional<dictation::OpenStreamFailure> open_stream(std::uint16_t port) {
        // The parsed view points into `address`, which must outlive it.
        const std::string address = "wss://127.0.0.1:" + std::to_string(port) + stream_path;
        boost::urls::url url(boost::urls::parse_uri(address).value());
        auto opened = run(dictation::open_stream(*application, composed->service_client,
                                                 std::move(url), access_token));
        if (auto* failure = std::get_if<dictation::OpenStreamFailure>(&opened)) {
            return *failure;
        }
        return std::nullopt;
    }

    platform::FakePlatform platform;
    std::string base_url;
    app::Runtime runtime;
    std::unique_ptr<program::Application> composed;
    app::App* application = nullptr;
};

class TlsRefusals : public ::testing::Test {
protected:
    TlsRefusals()
        : folder(std::filesystem::temp_directory_path() /
                 ("voxlet-tls-" + std::to_string(std::random_device{}()))),
          certificates(folder / "certificates") {}
    ~TlsRefusals() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    TestCertificates certificates;
};

TEST_F(TlsRefusals, ATrustedServerReceivesTheHttpsRequest) {
    // The control: with a certificate the client accepts, the request does reach the peer, so the
    // refusals below are the client's doing.
    const auto good = certificates.server("good", "IP:127.0.0.1", true);
    const TlsPeer https_peer({good.certificate, good.key});
    Client client(folder / "settings", https_peer.port(),
                  certificates.trusted_authority().string());
    (void)client.https_request();
    EXPECT_TRUE(https_peer.received("POST /desktop/oauth/token")) << https_peer.output_text();
    EXPECT_TRUE(https_peer.received(refresh_token)) << https_peer.output_text();
}

// The same control for the stream: with a certificate it trusts, the opening handshake reaches
// the peer with the access token, so the refusals below show the client refusing the peer.
TEST_F(TlsRefusals, ATrustedServerReceivesTheStreamHandshake) {
    const auto good = certificates.server("good", "IP:127.0.0.1", true);
    const TlsPeer wss_peer({good.certificate, good.key});
    Client client(folder / "settings", wss_peer.port(), certificates.trusted_authority().string());
    (void)client.open_stream(wss_peer.port());
    EXPECT_TRUE(wss_peer.received("GET " + stream_path)) << wss_peer.output_text();
    EXPECT_TRUE(wss_peer.received(access_token)) << wss_peer.output_text();
}

TEST_F(TlsRefusals, HttpsAndWssRefuseAServerTheyCannotTrustAndSendNothing) {
    struct Case {
        std::string name;
        TestCertificates::Leaf leaf;
        bool only_tls_1_1 = false;
    };
    const std::vector<Case> cases{
        {"wrong host name", certificates.server("other-name", "DNS:api.example.test", true)},
        {"untrusted authority", certificates.server("stranger", "IP:127.0.0.1", false)},
        {"expired", certificates.server("expired", "IP:127.0.0.1", true, -7200, -3600)},
        {"not yet valid", certificates.server("future", "IP:127.0.0.1", true, 3600, 7200)},
        {"TLS 1.1 only", certificates.server("old-tls", "IP:127.0.0.1", true), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TlsPeer https_peer({c.leaf.certificate, c.leaf.key, c.only_tls_1_1});
        const TlsPeer wss_peer({c.leaf.certificate, c.leaf.key, c.only_tls_1_1});
        Client client(folder / "settings", https_peer.port(),
                      certificates.trusted_authority().string());

        const auto https = client.https_request();
        ASSERT_FALSE(https.has_value());
        EXPECT_EQ(https.error().text(), "Could not reach Voxlet. Check your connection.");

        const auto wss = client.open_stream(wss_peer.port());
        ASSERT_TRUE(wss.has_value());
        EXPECT_EQ(wss->kind, dictation::OpenStreamFailure::Kind::ConnectionFailed);
        EXPECT_EQ(wss->sentence.text(),
                  "Could not open the recording connection. Check your connection and firewall.");

        // The peers saw connections whose handshakes failed, and not one byte of a request. The
        // client may give up before the peer's side of the handshake has ended, so wait for it.
        for (const auto* peer : {&https_peer, &wss_peer}) {
            EXPECT_TRUE(peer->received("[handshake failed")) << peer->output_text();
            const auto received = peer->output_text();
            EXPECT_EQ(received.find("desktop"), std::string::npos) << received;
            EXPECT_EQ(received.find(refresh_token), std::string::npos) << received;
            EXPECT_EQ(received.find(access_token), std::string::npos) << received;
        }
    }
}

} // namespace
} // namespace voxlet
