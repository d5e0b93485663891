/*
 * Switches failures on through the control API and checks what a signed-in client then sees:
 * overridden replies, stalled bodies, delays, closed connections, and streams that never become
 * ready or never give a result. A test sets a fault or switch, makes ordinary client calls, and in
 * some cases reads the service's own log to confirm. Switches stay set until they are changed or
 * reset, so the order of steps within a test matters. The fixture gives each test a service and a
 * sign-in of its own.
 */
#include "sign_in.h"

#include <gtest/gtest.h>

#include <thread>

namespace voxlet::service::test {
namespace {

class ServiceFaults : public ::testing::Test {
protected:
    // Declaration order matters: the client is built on the service and the sign-in uses both, and
    // they are destroyed in reverse.
    ServiceProcess service;
    TestClient client{service};
    SignedIn signed_in = sign_in(client, service);

    void add_fault(const nlohmann::json& fault) {
        client.control(http::verb::post, "/control/http-faults", fault);
    }
    void switch_to(const nlohmann::json& switches) {
        client.control(http::verb::post, "/control/switches", switches);
    }
    HttpReply quota(std::chrono::milliseconds timeout = 10s) {
        return client.send(
            {http::verb::get, "/desktop/quota", std::nullopt, signed_in.access_token, timeout});
    }
};

TEST_F(ServiceFaults, StatusAndBodyOverrides) {
    // body_size is the exact number of bytes expected, and json_body tells whether they parse as
    // JSON; the plain text and the empty 204 body do not.
    struct Case {
        nlohmann::json fault;
        unsigned status;
        std::size_t body_size;
        bool json_body;
    };
    const std::vector<Case> cases = {
        {{{"status", 500}, {"content_type", "text/plain"}, {"body", "Internal error"}},
         500,
         14,
         false},
        {{{"status", 204}}, 204, 0, false},
        {{{"status", 200}, {"json_body_bytes", 128'000}}, 200, 128'000, true},
        {{{"status", 200}, {"json_body_bytes", 128'001}}, 200, 128'001, true},
        {{{"status", 302}, {"body", R"({"error":"moved"})"}}, 302, 17, true},
        {{{"status", 400}, {"body", R"({"error_description":null,"error":"x"})"}}, 400, 38, true},
    };
    for (const Case& test : cases) {
        nlohmann::json fault = test.fault;
        // The path is filled in here because parse_fault refuses a fault without one.
        fault["path"] = "/desktop/quota";
        fault["times"] = 1;
        add_fault(fault);
        HttpReply reply = quota();
        EXPECT_FALSE(reply.error) << fault.dump();
        EXPECT_EQ(reply.status, test.status) << fault.dump();
        EXPECT_EQ(reply.body.size(), test.body_size) << fault.dump();
        EXPECT_EQ(!reply.json().is_discarded(), test.json_body) << fault.dump();
        // The fault was for one request only.
        EXPECT_EQ(quota().status, 200u);
    }
    nlohmann::json log = client.control(http::verb::get, "/control/requests");
    // The last two requests are the final case's faulted call and the plain call after it, so the
    // newest entry has no fault. This holds only as long as reading the log does not add an entry
    // to it.
    EXPECT_EQ(log.back()["fault"], nullptr);
    EXPECT_EQ(log[log.size() - 2]["fault"], "status");
}

TEST_F(ServiceFaults, StalledBodyKeepsTheClientWaiting) {
    // Without times the fault lasts until it is cleared below. The head promises 1000 bytes but
    // only half follow, so the client has a status and a length and still runs into its 1.5 second
    // timeout.
    add_fault({{"path", "/desktop/*"}, {"stall_body", true}, {"json_body_bytes", 1000}});
    HttpReply reply = quota(1500ms);
    EXPECT_TRUE(reply.head_received);
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.headers["content-length"], "1000");
    EXPECT_EQ(reply.error, beast::error::timeout);
    client.control(http::verb::delete_, "/control/http-faults");
    EXPECT_EQ(quota().status, 200u);
}

TEST_F(ServiceFaults, DelaysClosesAndDroppedConnections) {
    // The 5 second delay outlasts the 500 ms timeout, which leaves time to read the log while the
    // request is still held. Being limited to one request, the fault is used up before the next
    // one is set.
    add_fault({{"path", "/desktop/quota"}, {"method", "GET"}, {"times", 1}, {"delay_ms", 5000}});
    HttpReply late = quota(500ms);
    EXPECT_FALSE(late.head_received);
    EXPECT_EQ(late.error, beast::error::timeout);
    // The held request is already in the log, still unanswered.
    nlohmann::json log = client.control(http::verb::get, "/control/requests");
    EXPECT_EQ(log.back()["path"], "/desktop/quota");
    EXPECT_TRUE(log.back()["status"].is_null());

    add_fault({{"path", "/desktop/quota"}, {"times", 1}, {"close", true}});
    HttpReply closed = quota();
    EXPECT_FALSE(closed.head_received);
    EXPECT_TRUE(closed.error);

    // Each failing call uses up one of the two drops, so the third gets through without the switch
    // being set back.
    switch_to({{"drop_connections", 2}});
    EXPECT_TRUE(quota().error);
    EXPECT_TRUE(quota().error);
    EXPECT_EQ(quota().status, 200u);
}

TEST_F(ServiceFaults, StreamThatIsNeverReady) {
    struct Case {
        nlohmann::json switches;
        bool text;
        std::string first;
    };
    // The order of the cases matters because switches persist. The first relies on the default
    // stream_first_message, which the second replaces; the third sets the hex form, which wins
    // over the text still in place and arrives as a binary message. Its literal is split because
    // "\xfeA" would be read as one longer hex escape.
    const std::vector<Case> cases = {
        {{{"stream_mode", "not_ready"}}, true, R"({"type":"busy"})"},
        {{{"stream_mode", "not_ready"}, {"stream_first_message", R"({"type":"result"})"}},
         true,
         R"({"type":"result"})"},
        {{{"stream_mode", "not_ready"}, {"stream_first_message_hex", "fffe41"}},
         false,
         "\xff\xfe"
         "A"},
    };
    for (const Case& test : cases) {
        switch_to(test.switches);
        nlohmann::json created =
            client.post("/desktop/dictations", {{"request_id", "r"}}, signed_in.access_token)
                .json();
        auto socket = client.open_stream(created["stream_url"], signed_in.access_token);
        ASSERT_TRUE(socket);
        StreamMessage first = socket->read();
        EXPECT_FALSE(first.error);
        EXPECT_EQ(first.text, test.text);
        EXPECT_EQ(first.data, test.first);
    }

    // The hex message from the last case is still set, yet silent mode must send nothing at all.
    switch_to({{"stream_mode", "silent"}});
    nlohmann::json created =
        client.post("/desktop/dictations", {{"request_id", "r"}}, signed_in.access_token).json();
    auto socket = client.open_stream(created["stream_url"], signed_in.access_token);
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->read(1s).error, beast::error::timeout);
}

TEST_F(ServiceFaults, StreamWithoutResultStillCompletesForPolling) {
    for (const char* mode : {"no_result", "close_after_finish"}) {
        switch_to({{"stream_mode", mode}, {"ready_delay_ms", 200}});
        nlohmann::json created =
            client.post("/desktop/dictations", {{"request_id", "r"}}, signed_in.access_token)
                .json();
        auto socket = client.open_stream(created["stream_url"], signed_in.access_token);
        ASSERT_TRUE(socket);
        EXPECT_EQ(socket->read().data, R"({"type":"ready"})");
        const std::string audio = noise(32'000, 1);
        socket->send_binary(audio);
        socket->send_text(R"({"type":"finish"})");
        EXPECT_FALSE(socket->ping()) << mode;
        StreamMessage after = socket->read(1s);
        if (std::string(mode) == "no_result") {
            // Only the pong: no result within the wait, and the stream stays open.
            EXPECT_EQ(after.error, beast::error::timeout);
        } else {
            EXPECT_EQ(after.error, beast::websocket::error::closed);
        }
        const std::string url = "/desktop/dictations/" + created["id"].get<std::string>();
        nlohmann::json polled;
        // Polls every 50 ms for up to 20 seconds; running out of time ends the loop and fails at
        // the state check below.
        for (auto deadline = std::chrono::steady_clock::now() + 20s;
             std::chrono::steady_clock::now() < deadline;) {
            polled = client.get(url, signed_in.access_token).json();
            if (polled["state"] == "complete") {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(polled["state"], "complete") << mode;
        EXPECT_EQ(polled["text"], digest_text(audio));
    }
    nlohmann::json dictations = client.control(http::verb::get, "/control/dictations");
    // One dictation with a ping is enough: in close_after_finish mode the ping follows the finish
    // message that closes the stream, and may come too late to be counted.
    bool pinged = std::any_of(dictations.begin(), dictations.end(),
                              [](const nlohmann::json& d) { return d["audio"]["pings"] == 1; });
    EXPECT_TRUE(pinged);
}

TEST_F(ServiceFaults, ResultOverridesAndAllowance) {
    switch_to({{"result_state", "failed"}, {"result_code", "quota_exceeded"}});
    Dictated failed = dictate(client, signed_in.access_token, {noise(16'000, 2)});
    EXPECT_EQ(failed.result["state"], "failed");
    EXPECT_EQ(failed.result["code"], "quota_exceeded");
    EXPECT_EQ(failed.result["billed_seconds"], 0);

    // Null takes back the two result overrides, since a patch leaves alone what it does not name.
    // max_seconds is sent as given, even negative, and the placeholders in the URL are replaced by
    // the service's own values.
    switch_to({{"result_state", nullptr},
               {"result_code", nullptr},
               {"max_seconds", -5},
               {"stream_url", "ws://{host}:{port}/desktop/stream/{id}?x=1"}});
    nlohmann::json created =
        client.post("/desktop/dictations", {{"request_id", "r"}}, signed_in.access_token).json();
    EXPECT_EQ(created["max_seconds"], -5);
    EXPECT_EQ(created["stream_url"], "ws://127.0.0.1:" + std::to_string(service.port()) +
                                         "/desktop/stream/" + created["id"].get<std::string>() +
                                         "?x=1");
    // Drops the overrides, which would otherwise distort the allowance checks; the sign-in
    // outlives it, as the same token is used below.
    client.control(http::verb::post, "/control/reset");

    nlohmann::json allowance =
        client.control(http::verb::post, "/control/allowance", {{"remaining_seconds", 0}});
    EXPECT_EQ(allowance["dictation_available"], false);
    EXPECT_EQ(client.get("/desktop/quota", signed_in.access_token).json(), allowance);
    Dictated refused = dictate(client, signed_in.access_token, {noise(16'000, 3)});
    EXPECT_EQ(refused.created["max_seconds"], 0);
    EXPECT_EQ(refused.result["state"], "failed");
    EXPECT_EQ(refused.result["code"], "quota_exceeded");

    client.control(http::verb::post, "/control/allowance", {{"remaining_seconds", 1}});
    // 16,000 + 16,001 bytes is one byte over a second at 32,000 bytes a second. That would round
    // up to 2, but only 1 second is left, so 1 is billed and the dictation still completes.
    Dictated partly = dictate(client, signed_in.access_token, {noise(16'000, 4), noise(16'001, 5)});
    EXPECT_EQ(partly.result["state"], "complete");
    EXPECT_EQ(partly.result["billed_seconds"], 1);
    EXPECT_EQ(client.control(http::verb::get, "/control/allowance")["dictation_remaining_seconds"],
              0);
}

TEST_F(ServiceFaults, ControlApiNeedsItsToken) {
    // A real access token is refused too: the control API has its own token.
    for (const std::string& token : {std::string(), std::string("wrong"), signed_in.access_token}) {
        HttpReply reply = client.get("/control/switches", token);
        EXPECT_EQ(reply.status, 401u);
    }
    HttpReply unknown =
        client.send({http::verb::post, "/control/switches", nlohmann::json{{"no_such_switch", 1}},
                     service.control_token()});
    EXPECT_EQ(unknown.status, 400u);
}

} // namespace
} // namespace voxlet::service::test
