/*
 * Serves the small HTML pages of the local service: given a request path, site_page answers with a
 * complete styled page or returns no value, which leaves the path to the caller. The fixed texts
 * and the list of connected computers go through the same page wrapper. That list is built anew
 * from the OAuth state on each request, so nothing is cached here.
 */
#include "routes.h"

#include <chrono>
#include <cstdio>

namespace voxlet::service {

namespace {

const std::string page_head =
    "<!doctype html><meta charset=utf-8><meta name=viewport content='width=device-width'>"
    "<style>body{font:17px system-ui;max-width:720px;margin:10vh auto;padding:32px;"
    "color:#14243b;background:#f6f7fb}h1{color:#2166ec}li{margin:6px 0}</style>";

std::string date_of(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    // Rounds down to whole days of the system clock, which counts in UTC, so the date can differ
    // from the local one: 23:30 at UTC-5 already shows the next day.
    year_month_day day{floor<days>(when)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

// Joins title and content as raw HTML, so text that comes from outside must be escaped before it
// gets here, as connections_content does with the client name.
std::string page(const std::string& title, const std::string& content) {
    return page_head + "<title>" + title + " · Voxlet</title><h1>" + title + "</h1>" + content;
}

std::string connections_content(const ServiceContext& context) {
    auto connections = context.oauth.connections();
    if (connections.empty()) {
        return "<p>No computer is connected to this account.</p>";
    }
    std::string list = "<p>These computers can dictate with this account:</p><ul>";
    for (const Connection& connection : connections) {
        list += "<li>" + html_escape(connection.client_name) + ", connected on " +
                date_of(connection.connected_at) + "</li>";
    }
    return list + "</ul>";
}

} // namespace

// Paths are compared whole, so "/pricing/" is not a match and yields nullopt.
std::optional<Reply> site_page(ServiceContext& context, const std::string& path) {
    if (path == "/pricing") {
        return html_reply(http::status::ok,
                          page("Pricing", "<p>This local service is free to use offline. Every "
                                          "account gets 30 minutes of dictation a month.</p>"));
    }
    if (path == "/privacy") {
        return html_reply(http::status::ok,
                          page("Privacy",
                               "<p>This local service runs on your computer. Audio is transcribed "
                               "here, kept in memory only while a dictation runs, and never sent "
                               "anywhere else.</p>"));
    }
    if (path == "/app/desktop/connections") {
        return html_reply(http::status::ok,
                          page("Connected computers", connections_content(context)));
    }
    return std::nullopt;
}

} // namespace voxlet::service
