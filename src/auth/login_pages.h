/*
 * Holds the fixed texts of the sign-in's browser answers and assembles a full HTTP response from
 * the shared page head and one of the bodies.
 */
#pragma once

#include <string>
#include <string_view>

namespace voxlet::auth {

// What the sign-in's loopback listener answers to the browser, byte for byte.

inline constexpr std::string_view connected_page_body =
    "<h1>You're connected.</h1><p>Return to Voxlet. This browser tab can be closed.</p>";
inline constexpr std::string_view cancelled_page_body =
    "<h1>Sign-in cancelled</h1><p>You can return to Voxlet and try again.</p>";
inline constexpr std::string_view login_page_head =
    "<!doctype html><meta charset=utf-8><title>Voxlet</title><meta name=viewport "
    "content='width=device-width'><style>body{font:18px system-ui;max-width:640px;margin:15vh "
    "auto;padding:32px;color:#14243b;background:#f6f7fb}h1{color:#2166ec}</style>";
// Already a complete response, with an empty body; it is sent without going through page_response.
inline constexpr std::string_view refusal_response =
    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// The whole HTTP response carrying a page with `body`.
inline std::string page_response(std::string_view body) {
    // The page is joined first because Content-Length must count the bytes of head and body
    // together.
    std::string page(login_page_head);
    page += body;
    // The policy blocks everything by default and allows inline styles, which the head's style
    // block needs; a script or image added to a page would not load.
    std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; "
                           "charset=utf-8\r\nContent-Length: " +
                           std::to_string(page.size()) +
                           "\r\nCache-Control: no-store\r\nContent-Security-Policy: default-src "
                           "'none'; style-src 'unsafe-inline'; base-uri 'none'; frame-ancestors "
                           "'none'\r\nConnection: close\r\n\r\n";
    response += page;
    return response;
}

} // namespace voxlet::auth
