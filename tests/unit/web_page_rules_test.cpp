/*
 * Checks the rules between the app's shell and its web page, as plain functions that need no
 * window. Addresses are tested for belonging to the page and turned into embedded paths, and
 * responses get their headers. Messages from the page become either a CommandCall or a
 * MalformedCall, and replies and events go back as JSON text. The last test covers the arithmetic
 * that turns screen resolution and work areas into monitor geometry.
 */
#include "platform/web/monitor_geometry.h"
#include "platform/web/page_origin.h"
#include "platform/web/page_response.h"
#include "platform/web/web_message.h"

#include <gtest/gtest.h>

using nlohmann::json;
using namespace voxlet::platform;

namespace {

constexpr std::string_view own = windows_page_origin;

TEST(PageOrigin, OnlyTheShellsOwnOriginIsItsPage) {
    struct Case {
        const char* address;
        // The expected answer. It shares its name with the constant above, so in the loop the
        // plain name is the origin and c.own is the expectation.
        bool own;
    };
    // The origin is compared as scheme, host and port, not as a text prefix. Capitals and the
    // default port 443 make no difference. The refused addresses include ones that merely contain
    // the right host: as the start of a longer name, in the query, in the fragment, or before an
    // @, where it is a user name.
    const Case cases[] = {
        {"https://voxlet.invalid/index.html", true},
        {"https://voxlet.invalid/index.html?overlay=1", true},
        {"HTTPS://VOXLET.INVALID/", true},
        {"https://voxlet.invalid:443/", true},
        {"https://voxlet.invalid:8443/", false},
        {"http://voxlet.invalid/", false},
        {"https://voxlet.invalid.example.com/", false},
        {"https://evil.example/?https://voxlet.invalid/", false},
        {"https://voxlet.invalid@evil.example/", false},
        {"https://evil.example#https://voxlet.invalid", false},
        {"https://voxlet%2Einvalid/", false},
        {"about:blank", false},
        {"data:text/html,<p>x</p>", false},
        {"file:///C:/index.html", false},
        {"javascript:alert(1)", false},
        {"/index.html", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_own_page(c.address, own), c.own) << c.address;
    }
}

TEST(PageOrigin, EmbeddedPathComesOnlyFromOwnAddresses) {
    // The query and the fragment are dropped, so the path can be used to look up a file; an
    // address without a path means "/".
    EXPECT_EQ(embedded_path_of("https://voxlet.invalid/index.html?overlay=1", own), "/index.html");
    EXPECT_EQ(embedded_path_of("https://voxlet.invalid", own), "/");
    EXPECT_EQ(embedded_path_of("https://voxlet.invalid/assets/index-x.js#top", own),
              "/assets/index-x.js");
    // The host is right here, but an address that carries a user name is still not an own one.
    EXPECT_FALSE(embedded_path_of("https://user@voxlet.invalid/index.html", own));
    EXPECT_FALSE(embedded_path_of("https://example.com/index.html", own));
}

TEST(PageResponse, HeadersCarryTheTypeAndTheWholePolicy) {
    // The whole text is compared, so any change to the policy has to be made here too. Lines are
    // joined by \r\n, with none after the last header.
    EXPECT_EQ(page_response_headers("text/html; charset=utf-8"),
              "Content-Type: text/html; charset=utf-8\r\n"
              "Content-Security-Policy: default-src 'self'; script-src 'self'; "
              "style-src 'self' 'unsafe-inline'; img-src 'self' asset: data:; connect-src ipc:; "
              "media-src 'self' blob:; object-src 'none'; frame-src 'none'; base-uri 'none'\r\n"
              "X-Content-Type-Options: nosniff");
}

TEST(WebMessage, ReadsWellFormedCalls) {
    const auto read = read_command_call(R"({"id":7,"command":"save_settings","args":{"a":1}})");
    ASSERT_TRUE(std::holds_alternative<CommandCall>(read));
    const auto& call = std::get<CommandCall>(read);
    EXPECT_EQ(call.id, 7u);
    EXPECT_EQ(call.name, "save_settings");
    EXPECT_EQ(call.args, json({{"a", 1}}));

    // Missing and null arguments both become an empty object, so a command can look up its
    // arguments without checking for null.
    for (const auto* without_args :
         {R"({"id":1,"command":"get_state"})", R"({"id":1,"command":"get_state","args":null})"}) {
        const auto bare = read_command_call(without_args);
        ASSERT_TRUE(std::holds_alternative<CommandCall>(bare)) << without_args;
        EXPECT_EQ(std::get<CommandCall>(bare).args, json::object()) << without_args;
    }
}

TEST(WebMessage, MalformedCallsAreRefusedToTheirIdWhenTheyHaveOne) {
    struct Case {
        const char* message;
        // Kept when the message has a usable id, so that the refusal can be sent to the call that
        // waits for it. An id must be a whole number, not negative and not a string; with any
        // other, there is no call to answer.
        std::optional<std::uint64_t> id;
    };
    const Case cases[] = {
        {"not json", std::nullopt},
        {"[1,2]", std::nullopt},
        {R"("get_state")", std::nullopt},
        {R"({"command":"get_state"})", std::nullopt},
        {R"({"id":-1,"command":"get_state"})", std::nullopt},
        {R"({"id":1.5,"command":"get_state"})", std::nullopt},
        {R"({"id":"1","command":"get_state"})", std::nullopt},
        {R"({"id":3})", 3},
        {R"({"id":3,"command":""})", 3},
        {R"({"id":3,"command":7})", 3},
        {R"({"id":3,"command":"get_state","args":[1]})", 3},
        {R"({"id":3,"command":"get_state","args":"x"})", 3},
    };
    for (const auto& c : cases) {
        const auto read = read_command_call(c.message);
        ASSERT_TRUE(std::holds_alternative<MalformedCall>(read)) << c.message;
        EXPECT_EQ(std::get<MalformedCall>(read).id, c.id) << c.message;
    }
}

TEST(WebMessage, RepliesAndEventsAreJsonThePageReads) {
    EXPECT_EQ(json::parse(reply_message(9, json{{"phase", "idle"}})),
              json({{"id", 9}, {"ok", true}, {"value", {{"phase", "idle"}}}}));
    // A null value is still sent as a key, so the page sees a success with no value rather than a
    // reply that lacks one.
    EXPECT_EQ(json::parse(reply_message(9, json(nullptr))),
              json({{"id", 9}, {"ok", true}, {"value", nullptr}}));
    const voxlet::Result<json> failed = voxlet::fail("Could not open settings.");
    EXPECT_EQ(json::parse(reply_message(10, failed)),
              json({{"id", 10}, {"ok", false}, {"error", "Could not open settings."}}));
    EXPECT_EQ(json::parse(event_message("open-settings", nullptr)),
              json({{"event", "open-settings"}, {"payload", nullptr}}));
    // A device name that is not UTF-8 still reaches the page, with a replacement character.
    const auto event = json::parse(event_message("x", json("Mic \xff")));
    // The lone byte 0xFF is not valid UTF-8 and comes back as U+FFFD, the three bytes EF BF BD.
    EXPECT_EQ(event["payload"], "Mic \xEF\xBF\xBD");
}

TEST(MonitorGeometry, DpiAndLogicalSizesBecomePhysicalPixels) {
    EXPECT_DOUBLE_EQ(scale_for_dpi(96), 1.0);
    EXPECT_DOUBLE_EQ(scale_for_dpi(144), 1.5);
    // A resolution of 0 counts as 96, giving scale 1.0; a scale of 0 would shrink every size to
    // nothing.
    EXPECT_DOUBLE_EQ(scale_for_dpi(0), 1.0);
    EXPECT_EQ(to_physical(360, 1.25), 450);
    EXPECT_EQ(to_physical(76, 1.25), 95);
    EXPECT_EQ(to_physical(76, 1.75), 133);
    // The area is given by its edges, the monitor by position and size: the width is 0 - (-1920) =
    // 1920, and the scale is 120 / 96 = 1.25. The left edge may be negative, for a monitor left of
    // the main one.
    const auto monitor = monitor_from(WorkArea{-1920, 0, 0, 1040}, 120);
    EXPECT_EQ(monitor, (Monitor{-1920, 0, 1920, 1040, 1.25}));
}

} // namespace
