/*
 * Checks how the raw bytes of one HTTP request are judged as a sign-in callback, and how the
 * answer page is framed. judge_callback_request compares the request with the expected host, state
 * and issuer. The verdict is Close for a request not meant for this listener, Refuse for a wrong
 * callback, Cancelled for a reported error, or Code together with the decoded code. The cases
 * start from a good request and spoil a part of it.
 */
#include "auth/callback_request.h"
#include "auth/login_pages.h"

#include <gtest/gtest.h>

namespace voxlet::auth {
namespace {

using Kind = CallbackVerdict::Kind;

const CallbackExpectations expected{"127.0.0.1:4711", "S7ate", "https://127.0.0.1:9443"};
// The state and the percent-encoded issuer that match the expectations above; cases append it and
// add or break something else.
const std::string good_query = "state=S7ate&iss=https%3A%2F%2F127.0.0.1%3A9443";

// The defaults pass the host and method checks, so a case names just what it changes.
std::string request(const std::string& target, const std::string& host = "127.0.0.1:4711",
                    const std::string& method = "GET") {
    return method + " " + target + " HTTP/1.1\r\nHost: " + host +
           "\r\nUser-Agent: test\r\nAccept: */*\r\n\r\n";
}

TEST(CallbackRequest, AcceptsTheCallbackWithItsCode) {
    const auto verdict =
        judge_callback_request(request("/callback?code=abc%2B1+2&" + good_query), expected);
    EXPECT_EQ(verdict.kind, Kind::Code);
    // Decoding turns %2B into a plus and a bare plus into a blank, so abc%2B1+2 becomes abc+1 2.
    EXPECT_EQ(verdict.code, "abc+1 2");
    // Host compared without regard to case, bare line feeds allowed.
    EXPECT_EQ(judge_callback_request("GET /callback?code=x&" + good_query +
                                         " HTTP/1.1\nhOsT: 127.0.0.1:4711\n\n",
                                     expected)
                  .kind,
              Kind::Code);
}

TEST(CallbackRequest, ClosesWithoutAnswerWhenNotForThisListener) {
    // The method is case-sensitive, and Host must give the expected address and port; a name for
    // the same machine does not count. The last case has two blanks after the colon, one from
    // request() and one of its own: one is accepted, two are not.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"empty", ""},
        {"POST", request("/callback?code=x&" + good_query, "127.0.0.1:4711", "POST")},
        {"lower-case get", request("/callback?code=x&" + good_query, "127.0.0.1:4711", "get")},
        {"host by name", request("/callback?code=x&" + good_query, "localhost:4711")},
        {"other port", request("/callback?code=x&" + good_query, "127.0.0.1:4712")},
        {"no host line", "GET /callback?code=x&" + good_query + " HTTP/1.1\r\n\r\n"},
        {"host with blank", request("/callback?code=x&" + good_query, " 127.0.0.1:4711")},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_EQ(judge_callback_request(bytes, expected).kind, Kind::Close) << name;
    }
}

TEST(CallbackRequest, RefusesWrongCallbacks) {
    const std::string code = "code=x&";
    // These have the right method and host, so the verdict is Refuse rather than Close. State,
    // issuer and code may appear once: a repeated parameter is refused even when both copies
    // agree, as in the case with two states.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"other path", "/favicon.ico"},
        {"callback with slash", "/callback/?" + code + good_query},
        {"missing target", ""},
        {"two states", "/callback?" + code + good_query + "&state=S7ate"},
        {"no state", "/callback?code=x&iss=https%3A%2F%2F127.0.0.1%3A9443"},
        {"wrong state", "/callback?code=x&state=other&iss=https%3A%2F%2F127.0.0.1%3A9443"},
        {"issuer with trailing slash",
         "/callback?code=x&state=S7ate&iss=https%3A%2F%2F127.0.0.1%3A9443%2F"},
        {"two issuers", "/callback?" + code + good_query + "&iss=https%3A%2F%2F127.0.0.1%3A9443"},
        {"no code", "/callback?" + good_query},
        {"empty code", "/callback?code=&" + good_query},
        {"two codes", "/callback?code=a&code=b&" + good_query},
        {"501-byte code", "/callback?code=" + std::string(501, 'c') + "&" + good_query},
        {"broken escape", "/callback?code=%zz&" + good_query},
    };
    for (const auto& [name, target] : cases) {
        // An empty target stands for a request line that holds nothing but the method, which
        // request() cannot build.
        const std::string bytes =
            target.empty() ? "GET\r\nHost: 127.0.0.1:4711\r\n\r\n" : request(target);
        EXPECT_EQ(judge_callback_request(bytes, expected).kind, Kind::Refuse) << name;
    }
    // 500 bytes is the longest code accepted; the table above has 501 refused.
    const auto longest = judge_callback_request(
        request("/callback?code=" + std::string(500, 'c') + "&" + good_query), expected);
    EXPECT_EQ(longest.kind, Kind::Code);
    EXPECT_EQ(longest.code.size(), 500U);
}

TEST(CallbackRequest, ErrorCancelsOnlyWithValidStateAndIssuer) {
    EXPECT_EQ(
        judge_callback_request(request("/callback?error=access_denied&" + good_query), expected)
            .kind,
        Kind::Cancelled);
    // An error wins over a code in the same request.
    EXPECT_EQ(judge_callback_request(request("/callback?error=access_denied&code=x&" + good_query),
                                     expected)
                  .kind,
              Kind::Cancelled);
    // The issuer is left out here, and the error alone does not cancel.
    EXPECT_EQ(
        judge_callback_request(request("/callback?error=access_denied&state=S7ate"), expected).kind,
        Kind::Refuse);
}

TEST(CallbackRequest, InvalidUtf8IsReplaced) {
    // The literal is split because a hex escape swallows all hex digits after it, and b is one.
    EXPECT_EQ(to_valid_utf8("a\xff"
                            "b"),
              "a\xEF\xBF\xBD"
              "b");
    // The complete two-byte character is kept, while the two bytes of the cut-off one are replaced
    // one by one. The encoded surrogate below likewise becomes three replacement characters.
    EXPECT_EQ(to_valid_utf8("\xC3\xA9\xE2\x82"), "\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(to_valid_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    // Broken bytes after the blank line do not change the verdict.
    const auto verdict =
        judge_callback_request(request("/callback?code=x&" + good_query) + "\xff\xfe", expected);
    EXPECT_EQ(verdict.kind, Kind::Code);
}

TEST(LoginPages, PageResponseStatesItsLength) {
    const auto response = page_response(connected_page_body);
    const auto split = response.find("\r\n\r\n");
    ASSERT_NE(split, std::string::npos);
    // Skips the four characters that end the header. The bytes from here on must match
    // Content-Length, or a browser would cut the page short or wait for more.
    const auto page = response.substr(split + 4);
    EXPECT_NE(response.find("Content-Length: " + std::to_string(page.size()) + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(page.starts_with("<!doctype html><meta charset=utf-8><title>Voxlet</title>"));
    EXPECT_TRUE(page.ends_with(connected_page_body));
    EXPECT_TRUE(
        response.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"));
}

} // namespace
} // namespace voxlet::auth
