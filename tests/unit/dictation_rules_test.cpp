/*
 * Checks the rules that limit and judge a dictation: how long it may last, which address may
 * receive the recording, what the user is told about the result, and how an unfinished dictation
 * is remembered. The first four tests run tables through functions that need no running app;
 * created dictations and results pass through their JSON readers before they are judged. The last
 * test starts a TestApp and works with a real file beside its settings.
 */
#include "app/app.h"
#include "dictation/allowance.h"
#include "dictation/pending_result.h"
#include "dictation/result_judgement.h"
#include "dictation/service_replies.h"
#include "dictation/stream_url.h"
#include "support/test_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace voxlet::dictation {
namespace {

using nlohmann::json;

// A quota without a usable count means the full 120 seconds, not none: this holds for a missing
// quota, a negative or fractional number, the text "30" and a differently named member. Zero is a
// usable count and stays 0, 45 stays 45, and 7200 is cut to 120.
TEST(AllowanceLimit, UsesOnlyNonNegativeIntegersAndCapsAt120Seconds) {
    struct Case {
        std::optional<json> quota;
        std::uint64_t seconds;
    };
    const std::vector<Case> cases{
        {std::nullopt, 120},
        {json::object(), 120},
        {json{{"dictation_remaining_seconds", 0}}, 0},
        {json{{"dictation_remaining_seconds", 30}}, 30},
        {json{{"dictation_remaining_seconds", 45}}, 45},
        {json{{"dictation_remaining_seconds", 7200}}, 120},
        {json{{"dictation_remaining_seconds", -5}}, 120},
        {json{{"dictation_remaining_seconds", 12.5}}, 120},
        {json{{"dictation_remaining_seconds", "30"}}, 120},
        {json{{"remaining_included_seconds", 10}}, 120},
        {json::array(), 120},
    };
    for (const auto& [quota, seconds] : cases) {
        EXPECT_EQ(allowance_limit(quota), seconds) << (quota ? quota->dump() : "none");
    }
}

// The limit is counted in bytes, 32000 for each second: 30 seconds give 960000 and 120 give
// 3840000. Zero is raised to one second, unlike in the allowance above, and 600 is lowered to 120.
// A negative, fractional, null or missing value takes the full 120 seconds.
TEST(StreamLimit, ClampsMaxSecondsToOneThrough120) {
    struct Case {
        json created;
        std::uint64_t bytes;
    };
    const std::vector<Case> cases{
        {{{"max_seconds", 0}}, 32000},         {{{"max_seconds", 1}}, 32000},
        {{{"max_seconds", 30}}, 960000},       {{{"max_seconds", 120}}, 3840000},
        {{{"max_seconds", 600}}, 3840000},     {json::object(), 3840000},
        {{{"max_seconds", -1}}, 3840000},      {{{"max_seconds", 2.5}}, 3840000},
        {{{"max_seconds", nullptr}}, 3840000},
    };
    for (const auto& [created, bytes] : cases) {
        EXPECT_EQ(stream_limit_bytes(created), bytes) << created.dump();
    }
}

// The address must use wss, the service's host and the path that ends in this dictation's id.
// Another port or a fragment is accepted, but a user name, a query, even an empty one, or a slash
// after the id is refused.
TEST(CheckStreamUrl, AcceptsOnlyTheServiceHostAndThisDictationsPath) {
    const std::string base = "https://api.voxlet.test";
    const std::string id = "0123456789abcdef0123456789abcdef";
    const std::string good = "wss://api.voxlet.test/desktop/stream/" + id;
    const std::string unverified = "The recording connection could not be verified.";
    struct Case {
        json url;
        std::string outcome; // empty: accepted
    };
    // The sentences separate three cases: no text at all is missing, text that is not a full
    // address is invalid, and a proper address that leads elsewhere could not be verified. The
    // host is compared as a whole, so one that merely begins with the service's name is refused.
    const std::vector<Case> cases{
        {good, ""},
        {"wss://api.voxlet.test:8443/desktop/stream/" + id, ""},
        {good + "#part", ""},
        {nullptr, "Missing recording connection."},
        {42, "Missing recording connection."},
        {"wss://api.voxlet.test/desktop/stream/ x", "Invalid recording connection."},
        {"ws://api.voxlet.test/desktop/stream/" + id, unverified},
        {"https://api.voxlet.test/desktop/stream/" + id, unverified},
        {good + "?a=1", unverified},
        {good + "?", unverified},
        {"wss://user@api.voxlet.test/desktop/stream/" + id, unverified},
        {"wss://evil.test/desktop/stream/" + id, unverified},
        {"wss://api.voxlet.test.evil.test/desktop/stream/" + id, unverified},
        {"wss://api.voxlet.test/desktop/stream/ffffffffffffffffffffffffffffffff", unverified},
        {"wss://api.voxlet.test/desktop/stream/" + id + "/", unverified},
        {"/desktop/stream/" + id, "Invalid recording connection."},
    };
    for (const auto& [url, outcome] : cases) {
        // The reader accepts a reply whose stream_url is null or a number. Refusing it is left to
        // check_stream_url, so this assertion holds for every row.
        const auto created = read_created_dictation({{"id", id}, {"stream_url", url}});
        ASSERT_TRUE(created.has_value()) << url.dump();
        const auto checked = check_stream_url(created->stream_url, id, base);
        if (outcome.empty()) {
            EXPECT_TRUE(checked.has_value()) << url.dump() << ": " << checked.error().text();
        } else {
            ASSERT_FALSE(checked.has_value()) << url.dump();
            EXPECT_EQ(checked.error().text(), outcome) << url.dump();
        }
    }
}

// Only the state "complete" with a text that is not empty counts as a result; an empty, missing or
// numeric text is reported as expired. A failure code with its own sentence gets that sentence. A
// missing, numeric or unlisted code, or a reply without a state, gets the generic one.
TEST(JudgeResult, CompleteTextElseTheSentenceForItsCode) {
    const std::string generic =
        "This dictation could not finish. No audio time was used. Please try again.";
    struct Case {
        json result;
        std::string text_or_sentence;
        bool complete;
    };
    const std::vector<Case> cases{
        {{{"state", "complete"}, {"text", "Hello."}}, "Hello.", true},
        {{{"state", "complete"}, {"text", ""}},
         "The result has expired. Start a new dictation.",
         false},
        {{{"state", "complete"}}, "The result has expired. Start a new dictation.", false},
        {{{"state", "complete"}, {"text", 5}},
         "The result has expired. Start a new dictation.",
         false},
        {{{"state", "failed"}, {"code", "quota_exceeded"}},
         "Your audio allowance is used up. Upgrade or wait until it resets.",
         false},
        {{{"state", "failed"}, {"code", "no_speech"}},
         "No speech was detected. Try speaking closer to your microphone. No audio time was used.",
         false},
        {{{"state", "failed"}}, generic, false},
        {{{"state", "failed"}, {"code", 7}}, generic, false},
        {{{"state", "failed"}, {"code", "server_error"}}, generic, false},
        {{{"text", "no state"}}, generic, false},
    };
    for (const auto& [result, expected, complete] : cases) {
        const auto judged = judge_result(read_dictation_result(result));
        // Must stop the test on a mismatch: the next line trusts "complete" to tell whether judged
        // holds a text or an error.
        ASSERT_EQ(judged.has_value(), complete) << result.dump();
        EXPECT_EQ(complete ? *judged : judged.error().text(), expected) << result.dump();
    }
    // The billed seconds are passed on as the JSON they came in, without a check: 3 stays 3, "x"
    // stays "x", and a missing member reads as null.
    const auto billed_seconds_of = [](const json& result) {
        return read_dictation_result(result).billed_seconds.value();
    };
    EXPECT_EQ(billed_seconds_of({{"billed_seconds", 3}}), 3);
    EXPECT_EQ(billed_seconds_of({{"billed_seconds", "x"}}), "x");
    EXPECT_EQ(billed_seconds_of(json::object()), nullptr);
}

TEST(PendingResultFile, WrittenPlainAndDeletedEvenWhenReadOnly) {
    testing::TestApp test;
    ASSERT_TRUE(test.start().has_value());
    const auto file = test.settings().file.parent_path() / pending_result_file_name;
    const std::string id = "0123456789abcdef0123456789abcdef";

    // One call sets the id in memory and writes the file, so both are checked after it.
    set_pending_dictation(test.settings(), test.dictation(), id);
    EXPECT_EQ(test.dictation().pending_id.get(), id);
    {
        // Closed before the delete below: Windows keeps an open file.
        std::ifstream written(file);
        std::string content((std::istreambuf_iterator<char>(written)), {});
        EXPECT_EQ(content, R"({"id":"0123456789abcdef0123456789abcdef"})");
    }

    // Windows refuses to delete a file marked read-only, while on Linux the rights of the folder
    // decide. The deletion has to work on both.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    set_pending_dictation(test.settings(), test.dictation(), std::nullopt);
    EXPECT_FALSE(test.dictation().pending_id.get());
    EXPECT_FALSE(std::filesystem::exists(file));

    // A missing file is no failure.
    set_pending_dictation(test.settings(), test.dictation(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
} // namespace voxlet::dictation
