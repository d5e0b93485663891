/*
 * Turns literal failure sentences, delivery results and event properties into what usage telemetry
 * reports, and compares the answers with the expected codes and JSON. The three functions under
 * test are called directly, with no app, fakes or shared state, so the tests can run in any order.
 * The first two cover the choice of a code; the last covers the body that carries such codes.
 */
#include "app/app_config.h"
#include "telemetry/failure_codes.h"
#include "telemetry/usage_events.h"

#include <gtest/gtest.h>

#include <regex>

namespace voxlet::telemetry {
namespace {

// The third sentence holds both "microphone" and "connection" and must come out as
// microphone_unavailable, so moving the network rule ahead of the microphone rule breaks it.
// "INPUT DEVICE" shows that letter case is ignored. A sentence that no rule knows, like an empty
// one, falls back to dictation_failed.
TEST(ClassifyFailure, FirstMatchingRuleWins) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Could not reach Voxlet. Check your connection.", "network_error"},
        {"Recording cancelled. No audio time was used.", "cancelled"},
        {"The microphone stopped; check your connection.", "microphone_unavailable"},
        {"No INPUT DEVICE was found.", "microphone_unavailable"},
        {"Your audio allowance is used up.", "quota_exceeded"},
        {"Quota reached.", "quota_exceeded"},
        {"Connection interrupted. Please try again.", "network_error"},
        {"The service returned an unexpected response. Please try again.", "dictation_failed"},
        {"", "dictation_failed"},
    };
    for (const auto& [message, code] : cases) {
        EXPECT_EQ(classify_failure(message), code) << message;
    }
}

TEST(DeliveryOutcome, StatusFromFlagsAndCodeFromKnownMessages) {
    using voxlet::output::DeliveryMessage;
    using voxlet::output::DeliveryResult;
    // Status and code are worked out separately. Inserted wins over copied, and with neither flag
    // the status is ready_to_copy; the code comes from the message alone, so inserted can stand
    // beside insertion_failed.
    const auto outcome = [](bool inserted, bool copied, DeliveryMessage message) {
        return delivery_outcome(
            DeliveryResult{.inserted = inserted, .copied = copied, .message = message});
    };
    EXPECT_EQ(outcome(true, true, DeliveryMessage::Ready), (DeliveryOutcome{"inserted", "none"}));
    EXPECT_EQ(outcome(false, true, DeliveryMessage::FocusChanged),
              (DeliveryOutcome{"copied", "focus_changed"}));
    EXPECT_EQ(outcome(false, false, DeliveryMessage::ManualCopy),
              (DeliveryOutcome{"ready_to_copy", "none"}));
    EXPECT_EQ(outcome(false, false, DeliveryMessage::ClipboardFailed),
              (DeliveryOutcome{"ready_to_copy", "clipboard_failed"}));
    EXPECT_EQ(outcome(true, false, DeliveryMessage::InsertionFailed),
              (DeliveryOutcome{"inserted", "insertion_failed"}));
    // The service knows no partial typing.
    EXPECT_EQ(outcome(false, true, DeliveryMessage::PartlyInserted),
              (DeliveryOutcome{"copied", "insertion_failed"}));
}

TEST(UsageEventBody, CarriesOnlyTheAllowedProperties) {
    const nlohmann::json properties{
        {"permission", "microphone"}, {"status", "granted"}, {"code", "none"},
        {"request_id", "r-1"},        {"duration_ms", 1234}, {"text", "secret transcript"},
        {"settings", {{"a", 1}}}};
    // The operating system is the one the platform names.
    const auto body = usage_event_body("windows", "microphone_tested", properties);
    const nlohmann::json expected_client{
        {"os", "windows"}, {"arch", app::client_arch}, {"version", "0.1.3"}};
    EXPECT_EQ(body["event"], "microphone_tested");
    EXPECT_EQ(body["client"], expected_client);
    for (const char* member : {"permission", "status", "code", "request_id", "duration_ms"}) {
        EXPECT_EQ(body[member], properties[member]) << member;
    }
    // Three fixed members (event, client, event_id) plus the five allowed properties make 8; text
    // and settings are dropped. With no properties the size is 3.
    EXPECT_EQ(body.size(), 8U);
    const std::regex uuid_v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(body["event_id"].get<std::string>(), uuid_v4));
    // The id is made anew for each body, and null properties are accepted.
    EXPECT_NE(usage_event_body("linux", "x", {})["event_id"], body["event_id"]);
    EXPECT_EQ(usage_event_body("linux", "setup_viewed", nlohmann::json::object()).size(), 3U);
}

} // namespace
} // namespace voxlet::telemetry
