/*
 * Decides from the raw bytes of one HTTP request what the sign-in listener should do with it. The
 * bytes are first made valid UTF-8, then cut into lines and words that are views into that text.
 * Checks run from the outside in: method, Host line, path, state and issuer, and only then the
 * error or the code. Failing one of the first two closes the connection, while a later mismatch is
 * refused with an answer.
 */
#include "auth/callback_request.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <algorithm>
#include <optional>
#include <vector>

namespace voxlet::auth {

namespace {

// Compared with the percent-decoded value, so an escape such as %41 counts as one byte.
constexpr std::size_t max_code_bytes = 500;

// Folds only A to Z, whatever the locale; other bytes must match exactly.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// Returns views into `text`, without the newline and one carriage return before it: "a\r\nb" gives
// "a" and "b". Empty text still gives one empty line, so the result always has a front.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            return lines;
        }
        text.remove_prefix(end + 1);
    }
}

// Runs of white space separate words and never produce empty ones, so a blank line gives an empty
// list.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    const auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
    };
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i])) {
            ++i;
        }
        const auto start = i;
        while (i < line.size() && !is_space(line[i])) {
            ++i;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

struct Parameter {
    int count = 0;
    std::string value; // of the last one
};

// Names and values are compared and returned percent-decoded, with "+" read as a space. The count
// lets the caller tell a missing or repeated parameter from a single one.
Parameter parameter(const boost::urls::url_view& url, std::string_view name) {
    Parameter found;
    for (const auto& param : url.params(boost::urls::encoding_opts(true))) {
        if (param.key == name) {
            ++found.count;
            found.value = param.value;
        }
    }
    return found;
}

// The length of the well-formed UTF-8 character at the start of `bytes`, or 0.
std::size_t utf8_character_length(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto continuation = [&](std::size_t i) {
        return i < bytes.size() && (at(i) & 0xC0U) == 0x80U;
    };
    // Reads the first byte unchecked, so `bytes` must not be empty.
    const unsigned lead = at(0);
    if (lead < 0x80) {
        return 1;
    }
    // Leads C0 and C1 could only start overlong forms; like stray continuation bytes, they fall
    // through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) {
            return 0;
        }
        const unsigned second = at(1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)) {
            return 0; // overlong, or a surrogate
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) {
            return 0;
        }
        const unsigned second = at(1);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
            return 0; // overlong, or beyond U+10FFFF
        }
        return 4;
    }
    return 0;
}

} // namespace

// After a bad byte only that byte is skipped, so the next one is examined afresh: E2 82 41 becomes
// two U+FFFD and "A". Each replacement takes three bytes, so the result can outgrow the reserved
// size.
std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto length = utf8_character_length(bytes);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            bytes.remove_prefix(1);
        } else {
            out += bytes.substr(0, length);
            bytes.remove_prefix(length);
        }
    }
    return out;
}

CallbackVerdict judge_callback_request(std::string_view request,
                                       const CallbackExpectations& expected) {
    using Kind = CallbackVerdict::Kind;
    // The lines, words and target below are views into this string, so it must stay alive and
    // unchanged until the verdict.
    const auto text = to_valid_utf8(request);
    if (text.empty()) {
        return {Kind::Close, {}};
    }
    const auto lines = split_lines(text);
    const auto first = split_words(lines.front());
    if (first.empty() || first[0] != "GET") {
        return {Kind::Close, {}};
    }
    // With no target the address below has an empty path, which ends in a refusal.
    const std::string_view target = first.size() > 1 ? first[1] : std::string_view();

    // A request that does not name this listener may come from a page that rebinds a host name
    // to the loopback address; it gets no answer at all.
    const auto host_line = "Host: " + expected.listener_address;
    // The whole line is compared, so "host: " in lower case matches but a missing or doubled space
    // does not. Skipping the request line is valid because there is at least one line.
    if (std::none_of(lines.begin() + 1, lines.end(), [&](std::string_view line) {
            return equal_ignoring_ascii_case(line, host_line);
        })) {
        return {Kind::Close, {}};
    }

    // The view refers into `address`, which therefore lives as long as it.
    const std::string address = "http://127.0.0.1" + std::string(target);
    const auto url = boost::urls::parse_uri(address);
    // The path is compared undecoded, so an escaped spelling of it is refused too.
    if (!url || url->encoded_path() != "/callback") {
        return {Kind::Refuse, {}};
    }
    const auto state = parameter(*url, "state");
    const auto issuer = parameter(*url, "iss");
    // These come before the error and code checks, so a request without the right state and issuer
    // can neither cancel nor complete the sign-in.
    if (state.count != 1 || issuer.count != 1 || state.value != expected.state ||
        issuer.value != expected.issuer) {
        return {Kind::Refuse, {}};
    }
    // The error's value is not read, and its presence wins over a code in the same request.
    if (parameter(*url, "error").count > 0) {
        return {Kind::Cancelled, {}};
    }
    auto code = parameter(*url, "code");
    if (code.count != 1 || code.value.empty() || code.value.size() > max_code_bytes) {
        return {Kind::Refuse, {}};
    }
    return {Kind::Code, std::move(code.value)};
}

} // namespace voxlet::auth
