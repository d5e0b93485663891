/*
 * Checks how judge_service_response turns an HTTP status, a read outcome and a body into either
 * parsed JSON or one user-facing sentence. A single table feeds one loop, and the small builders
 * produce bodies that sit exactly on the size and nesting limits, so each limit is tested from
 * both sides. The expected results fix three rules: a reply must be one complete JSON document, an
 * error sentence comes from the body when it has a usable one, and the limits hold for error
 * bodies too.
 */
#include "api/service_json.h"

#include <gtest/gtest.h>

namespace voxlet::api {
namespace {

using Outcome = net::HttpBody::Outcome;

// A row with a value expects success and ignores message. A row without one expects failure, and
// message is then compared even when it is empty, as the empty description row needs.
struct Case {
    const char* name;
    unsigned status;
    Outcome outcome;
    std::string body;
    std::optional<nlohmann::json> value; // expected value, or
    std::string message;                 // expected sentence
};

// The fixed text around the padding takes 8 bytes, 6 before it and 2 after, so 128'000 gives
// 127'992 letters. A size below 8 would wrap around in the unsigned subtraction.
std::string json_of_size(std::size_t size) {
    // {"a":"xxx…"} padded to exactly `size` bytes.
    return R"({"a":")" + std::string(size - 8, 'x') + R"("})";
}

// Arrays nested `depth` deep around an empty innermost array.
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// {"a":{"a":…{}…}} with `depth` objects, inside an array when `in_array`.
std::string nested_objects(std::size_t depth, bool in_array) {
    // The array adds one level on top of depth, so nested_objects(63, true) is 64 levels deep. The
    // depth must be at least 1, because depth - 1 is unsigned.
    std::string text = in_array ? "[" : "";
    for (std::size_t i = 1; i < depth; ++i) {
        text += R"({"a":)";
    }
    // The innermost object closes itself, which leaves depth - 1 braces to close. A depth of 3
    // gives two openings, then {} and two closing braces.
    text += "{}" + std::string(depth - 1, '}') + (in_array ? "]" : "");
    return text;
}

TEST(ReadServiceJson, JudgesEveryKindOfReply) {
    const std::string unexpected = "The service returned an unexpected response. Please try again.";
    const std::string default_message = "The request could not be completed.";
    // The 64'000 nested arrays take 128'000 bytes, exactly the accepted size, so only the nesting
    // limit can refuse them. In the deep error body the outer object is the 65th level, which
    // makes the whole body unusable and hides its error text "x".
    const std::vector<Case> cases{
        {"empty object", 200, Outcome::Complete, "{}", nlohmann::json::object(), ""},
        {"any JSON type", 201, Outcome::Complete, " [1, 2]\n", nlohmann::json{1, 2}, ""},
        {"empty 204", 204, Outcome::Complete, "", std::nullopt, unexpected},
        {"trailing text", 200, Outcome::Complete, "{} x", std::nullopt, unexpected},
        {"two documents", 200, Outcome::Complete, "{}{}", std::nullopt, unexpected},
        {"description wins", 400, Outcome::Complete,
         R"({"error":"invalid_grant","error_description":"Token expired."})", std::nullopt,
         "Token expired."},
        {"error only", 400, Outcome::Complete, R"({"error":"invalid_grant"})", std::nullopt,
         "invalid_grant"},
        {"null description does not fall back", 400, Outcome::Complete,
         R"({"error":"invalid_grant","error_description":null})", std::nullopt, default_message},
        {"empty description", 401, Outcome::Complete, R"({"error_description":""})", std::nullopt,
         ""},
        {"numeric error", 500, Outcome::Complete, R"({"error":5})", std::nullopt, default_message},
        {"not an object", 500, Outcome::Complete, R"(["error"])", std::nullopt, default_message},
        {"plain text 500", 500, Outcome::Complete, "Internal Server Error", std::nullopt,
         unexpected},
        {"html page", 502, Outcome::Complete, "<html><body>Bad gateway</body></html>", std::nullopt,
         unexpected},
        {"redirect with error", 302, Outcome::Complete, R"({"error":"moved"})", std::nullopt,
         "moved"},
        {"redirect without body", 302, Outcome::Complete, "", std::nullopt, unexpected},
        {"at the limit", 200, Outcome::Complete, json_of_size(128'000),
         nlohmann::json::parse(json_of_size(128'000)), ""},
        {"one byte over", 200, Outcome::Complete, json_of_size(128'001), std::nullopt,
         "The server returned an oversized response."},
        {"reader stopped early", 200, Outcome::TooLarge, "{", std::nullopt,
         "The server returned an oversized response."},
        {"64 levels of arrays", 200, Outcome::Complete, nested_arrays(64),
         nlohmann::json::parse(nested_arrays(64)), ""},
        {"65 levels of arrays", 200, Outcome::Complete, nested_arrays(65), std::nullopt,
         unexpected},
        {"64 levels mixing arrays and objects", 200, Outcome::Complete, nested_objects(63, true),
         nlohmann::json::parse(nested_objects(63, true)), ""},
        {"65 levels mixing arrays and objects", 200, Outcome::Complete, nested_objects(64, true),
         std::nullopt, unexpected},
        {"deep error body", 400, Outcome::Complete,
         R"({"error":"x","more":)" + nested_objects(64, false) + "}", std::nullopt, unexpected},
        {"nested as deep as the size limit allows", 200, Outcome::Complete, nested_arrays(64'000),
         std::nullopt, unexpected},
        {"broken body", 200, Outcome::Interrupted, "{\"a\":", std::nullopt,
         "Connection interrupted. Please try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto judged = judge_service_response(c.status, {c.outcome, c.body});
        if (c.value) {
            // A wrong kind of result ends the whole test here, before the dereference below; a
            // wrong value is only recorded and the next row still runs.
            ASSERT_TRUE(judged.has_value()) << judged.error().text();
            EXPECT_EQ(*judged, *c.value);
        } else {
            ASSERT_FALSE(judged.has_value());
            EXPECT_EQ(judged.error().text(), c.message);
        }
    }
}

} // namespace
} // namespace voxlet::api
