#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace voxlet::service {

// How the audio stream misbehaves, for client tests of each failure.
enum class StreamMode {
    normal,             // "ready", audio, finish, result
    not_ready,          // sends stream_first_message (or the hex bytes) instead of "ready"
    silent,             // never sends anything
    no_result,          // "ready", but never the result (the dictation still completes)
    close_after_finish, // closes the stream when the finish message arrives
};

// A canned misbehaviour of the HTTP endpoints whose method and path match.
struct HttpFault {
    std::string method;                // empty matches every method
    std::string path;                  // exact, or a prefix when it ends with "*"
    std::optional<std::int64_t> times; // how many requests it applies to; none = until cleared
    std::int64_t delay_ms = 0;         // waits before answering (or before the fault below)
    bool close = false;                // closes the connection without any answer
    std::optional<unsigned> status;    // answers with this status instead of the real reply
    std::string content_type = "application/json";
    std::optional<std::string> body;
    std::optional<std::size_t> json_body_bytes; // a valid JSON object of exactly this size
    bool stall_body = false; // sends the head and half the body, then nothing more

    bool matches(std::string_view method, std::string_view path) const;
};

// Every behaviour that the control API can switch at run time.
struct Switches {
    bool auto_approve = false;
    std::int64_t access_token_lifetime_seconds = 3600;
    std::int64_t refresh_token_lifetime_seconds = 30LL * 24 * 60 * 60;
    nlohmann::json expires_in = nullptr; // sent instead of the real lifetime when not null
    std::int64_t drop_connections = 0;   // the next N connections are closed right after accept
    StreamMode stream_mode = StreamMode::normal;
    std::string stream_first_message = R"({"type":"busy"})";
    std::optional<std::string> stream_first_message_hex;
    std::int64_t ready_delay_ms = 0;
    std::optional<std::string> result_state;
    nlohmann::json result_code = nullptr;
    std::optional<std::string> result_text;
    nlohmann::json max_seconds = nullptr; // sent instead of the computed value when not null
    bool omit_max_seconds = false;
    std::optional<std::string> stream_url; // template with {base_url}, {host}, {port} and {id}
    std::vector<HttpFault> http_faults;
};

nlohmann::json switches_json(const Switches& switches);
// Applies the members of `patch` to `switches`; an unknown member or a wrong type is an error
// sentence and changes nothing.
std::optional<std::string> patch_switches(Switches& switches, const nlohmann::json& patch);

nlohmann::json fault_json(const HttpFault& fault);
std::optional<std::string> parse_fault(const nlohmann::json& json, HttpFault& fault);

} // namespace voxlet::service
