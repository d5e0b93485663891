/*
 * Sends requests through the composed service client to the local test service and checks what a
 * caller gets back: the parsed JSON, or an error whose text is a sentence for the user. Each table
 * row adds a one-use fault for /desktop/quota, makes one request there and compares the result.
 * The limit on the body size is then tried from its inner side, and a second test reads the
 * service's request log for the headers that were sent.
 */
#include "account_fixture.h"
#include "api/service_client.h"
#include "api/service_json.h"

namespace voxlet::testing {
namespace {

class ServiceReplies : public AccountFixture {};

TEST_F(ServiceReplies, EveryKindOfReplyBecomesAValueOrASentence) {
    const std::string unexpected = "The service returned an unexpected response. Please try again.";
    // With value set the reply must succeed and message is not looked at; with value empty the
    // reply must fail with exactly message as its text.
    struct Case {
        const char* name;
        nlohmann::json fault;
        std::optional<nlohmann::json> value;
        std::string message;
    };
    // A description wins over the error code ("Bad thing." over "bad"), and the code is used when
    // no description is there, but a null description gives the general sentence. The nested row
    // is 64,000 + 64,000 = 128,000 bytes, within the size limit, so it fails for its content and
    // not as oversized.
    const std::vector<Case> cases{
        {"200 {}", {{"status", 200}, {"body", "{}"}}, nlohmann::json::object(), ""},
        {"204 empty", {{"status", 204}, {"body", ""}}, std::nullopt, unexpected},
        {"400 with description",
         {{"status", 400}, {"body", R"({"error":"bad","error_description":"Bad thing."})"}},
         std::nullopt,
         "Bad thing."},
        {"400 error only", {{"status", 400}, {"body", R"({"error":"bad"})"}}, std::nullopt, "bad"},
        {"400 null description",
         {{"status", 400}, {"body", R"({"error":"bad","error_description":null})"}},
         std::nullopt,
         "The request could not be completed."},
        {"500 plain text",
         {{"status", 500}, {"content_type", "text/plain"}, {"body", "Internal Server Error"}},
         std::nullopt,
         unexpected},
        {"302 with error",
         {{"status", 302}, {"body", R"({"error":"moved"})"}},
         std::nullopt,
         "moved"},
        {"128,001 bytes",
         {{"status", 200}, {"json_body_bytes", 128001}},
         std::nullopt,
         "The server returned an oversized response."},
        {"nested 64,000 deep",
         {{"status", 200}, {"body", std::string(64'000, '[') + std::string(64'000, ']')}},
         std::nullopt,
         unexpected},
        {"stalled body",
         {{"status", 200}, {"json_body_bytes", 4000}, {"stall_body", true}},
         std::nullopt,
         "Connection interrupted. Please try again."},
        {"no answer",
         {{"delay_ms", 6000}, {"close", true}},
         std::nullopt,
         "Could not reach Voxlet. Check your connection."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are const, so path and times go into a copy. One use per fault keeps it from
        // reaching the next row's request.
        auto fault = c.fault;
        fault["path"] = "/desktop/quota";
        fault["times"] = 1;
        service().add_fault(fault);
        // The second argument is the sentence for a service that gives no answer, as the "no
        // answer" row expects; a body that stalls has a different one.
        const auto reply = run(composed->service_client.send_and_read(
            {.url = api::api_url(app->addresses(), "/desktop/quota")},
            "Could not reach Voxlet. Check your connection."));
        if (c.value) {
            ASSERT_TRUE(reply.has_value()) << reply.error().text();
            EXPECT_EQ(*reply, *c.value);
        } else {
            ASSERT_FALSE(reply.has_value());
            EXPECT_EQ(reply.error().text(), c.message);
        }
    }

    // Exactly at the limit, the body is read.
    service().add_fault(
        {{"path", "/desktop/quota"}, {"times", 1}, {"status", 200}, {"json_body_bytes", 128000}});
    const auto largest = run(composed->service_client.send_and_read(
        {.url = api::api_url(app->addresses(), "/desktop/quota")}, "unreachable"));
    ASSERT_TRUE(largest.has_value()) << largest.error().text();
    // Dumping the parsed value gives 128,000 bytes again, so nothing was cut off at the limit.
    EXPECT_EQ(largest->dump().size(), 128000U);
}

TEST_F(ServiceReplies, EveryRequestAcceptsAnythingAndNamesNoAgent) {
    (void)run(composed->service_client.send_and_read(
        {.url = api::api_url(app->addresses(), "/desktop/quota")}, "unreachable"));
    const auto requests = service().requests_to("/desktop/quota");
    ASSERT_EQ(requests.size(), 1U);
    const auto headers = requests[0]["headers"].dump();
    EXPECT_NE(headers.find("*/*"), std::string::npos) << headers;
    // The first letter is left out so that both "User-Agent" and "user-agent" would be found.
    EXPECT_EQ(headers.find("ser-agent"), std::string::npos) << headers;
}

} // namespace
} // namespace voxlet::testing
