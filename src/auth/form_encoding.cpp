/*
 * Form-encodes text byte by byte and builds query strings from it, encoding names and values
 * alike.
 */
#include "auth/form_encoding.h"

namespace voxlet::auth {

std::string form_urlencode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so bytes above 0x7F give table indexes from 0 to 15: 0xE9 becomes "%E9".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || c == '*' || c == '-' || c == '.' || c == '_') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[byte >> 4U];
            out += hex[byte & 15U];
        }
    }
    return out;
}

std::string with_form_query(std::string base,
                            const std::vector<std::pair<std::string_view, std::string>>& params) {
    // Only the first parameter gets "?", so `base` must not already have a query; a="b c" and
    // d="/" append "?a=b+c&d=%2F". Without parameters `base` is returned unchanged.
    char separator = '?';
    for (const auto& [name, value] : params) {
        base += separator;
        base += form_urlencode(name);
        base += '=';
        base += form_urlencode(value);
        separator = '&';
    }
    return base;
}

} // namespace voxlet::auth
