/*
 * Runs the real service binary and feeds it malformed HTTP and misused audio streams, checking
 * each refusal and that ordinary requests still succeed afterwards. The first test sends raw bytes
 * over TLS, since the normal client calls build well-formed requests. The second signs in, creates
 * dictations and opens their streams with wrong tokens, a second time, after deletion and with bad
 * frames. Each test starts its own service before the client, which reads the certificate and port
 * from it.
 */
#include "sign_in.h"

#include <gtest/gtest.h>

namespace voxlet::service::test {
namespace {

std::string status_line(const std::string& response) {
    // Without a line break find gives npos and the whole response comes back, so an empty reply
    // from a failed connection shows up as a plain mismatch.
    return response.substr(0, response.find("\r\n"));
}

TEST(ServiceRobustness, MalformedHttpGetsAClientErrorAndTheServiceLivesOn) {
    ServiceProcess service;
    TestClient client(service);
    const std::string host = "Host: 127.0.0.1\r\n";
    struct Case {
        std::string request;
        std::string status;
    };
    // The raw read ends when the service closes, hence "Connection: close" where it might
    // otherwise keep the connection. The lengths are deliberate: 2000000 is declared with no body
    // sent, so the header alone must trigger the 413, while the 5 bytes {"a": arrive complete and
    // fail only as JSON.
    const std::vector<Case> cases = {
        {"NOT A REQUEST\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /desktop/quota HTTP/1.1\r\n" + host + "X-Big: " + std::string(20'000, 'a') +
             "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"POST /desktop/oauth/register HTTP/1.1\r\n" + host + "Content-Length: 2000000\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large"},
        {"POST /desktop/oauth/register HTTP/1.1\r\n" + host +
             "Content-Type: application/json\r\nContent-Length: 5\r\nConnection: "
             "close\r\n\r\n{\"a\":",
         "HTTP/1.1 400 Bad Request"},
        {"POST /desktop/oauth/token HTTP/1.1\r\n" + host +
             "Content-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n[]",
         "HTTP/1.1 400 Bad Request"},
        {"GET /desktop/%zz HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"PUT /desktop/quota HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
         "HTTP/1.1 405 Method Not Allowed"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(status_line(client.send_raw(test.request)), test.status)
            << test.request.substr(0, 60);
    }
    // Bytes that are not UTF-8 end up in the request log, which must still be readable.
    EXPECT_EQ(status_line(client.send_raw("GET /pricing HTTP/1.1\r\n" + host +
                                          "X-Odd: \xff\xfe\r\nConnection: close\r\n\r\n")),
              "HTTP/1.1 200 OK");
    // Each of the two bad bytes becomes one replacement character of three bytes (ef bf bd). The
    // newest entry is read, so no other request may come in between.
    EXPECT_EQ(client.control(http::verb::get, "/control/requests").back()["headers"]["x-odd"],
              "\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(client.get("/pricing").status, 200u);
    EXPECT_TRUE(service.running());
}

TEST(ServiceRobustness, StreamRefusesStrangersAndBadFrames) {
    ServiceProcess service;
    TestClient client(service);
    SignedIn signed_in = sign_in(client, service);
    auto create = [&] {
        return client.post("/desktop/dictations", {{"request_id", "r"}}, signed_in.access_token)
            .json();
    };

    nlohmann::json created = create();
    unsigned refusal = 0;
    EXPECT_FALSE(client.open_stream(created["stream_url"], "", &refusal));
    EXPECT_EQ(refusal, 401u);
    EXPECT_FALSE(client.open_stream(created["stream_url"], "not-a-token", &refusal));
    EXPECT_EQ(refusal, 401u);

    auto socket = client.open_stream(created["stream_url"], signed_in.access_token);
    ASSERT_TRUE(socket);
    EXPECT_FALSE(client.open_stream(created["stream_url"], signed_in.access_token, &refusal));
    EXPECT_EQ(refusal, 409u);
    EXPECT_EQ(socket->read().data, R"({"type":"ready"})");
    socket->send_text("not json");
    // The error "closed" means a proper WebSocket close, not a dropped connection.
    EXPECT_EQ(socket->read().error, beast::websocket::error::closed);

    nlohmann::json deleted = create();
    client.send({http::verb::delete_, "/desktop/dictations/" + deleted["id"].get<std::string>(),
                 std::nullopt, signed_in.access_token});
    EXPECT_FALSE(client.open_stream(deleted["stream_url"], signed_in.access_token, &refusal));
    EXPECT_EQ(refusal, 404u);

    // A new dictation is needed because the bad text frame ended the first stream.
    created = create();
    socket = client.open_stream(created["stream_url"], signed_in.access_token);
    ASSERT_TRUE(socket);
    socket->read();
    // The send result is ignored and any read error accepted, as the service may end the
    // connection before the whole frame is written.
    socket->send_binary(noise(70'000, 1));
    EXPECT_TRUE(socket->read().error);

    EXPECT_EQ(client.get("/desktop/quota", signed_in.access_token).status, 200u);
}

} // namespace
} // namespace voxlet::service::test
