/*
 * Converts the service's run-time switches and HTTP faults to and from JSON, and decides whether a
 * fault applies to a request. Both parsers work the same way: they write an existing value out as
 * JSON, lay the caller's members over it, then read the whole result into a fresh object that
 * replaces the target only after the last check. The JSON writers therefore also define which
 * member names are accepted and what an absent member means, so a new field has to be added to the
 * struct, the writer and the parser together.
 */
#include "switches.h"

#include <array>
#include <utility>

namespace voxlet::service {

namespace {

// Used in both directions, by name_of for output and by patch_switches for input. A new mode needs
// a row here and a larger array size; without the row it would be written as "normal", and the
// next patch of some other switch would read that back and reset the mode.
constexpr std::array<std::pair<StreamMode, const char*>, 5> stream_mode_names{{
    {StreamMode::normal, "normal"},
    {StreamMode::not_ready, "not_ready"},
    {StreamMode::silent, "silent"},
    {StreamMode::no_result, "no_result"},
    {StreamMode::close_after_finish, "close_after_finish"},
}};

// A generated body may not exceed what a request of the control API could ask for sensibly.
constexpr std::size_t max_generated_body = 64U * 1024 * 1024;

const char* name_of(StreamMode mode) {
    for (const auto& [value, name] : stream_mode_names) {
        if (value == mode) {
            return name;
        }
    }
    return "normal";
}

// None becomes JSON null, which optional_from turns back into none, so an optional member survives
// being written and read again, and a caller can clear it by sending null.
template <class T> nlohmann::json optional_json(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

template <class T> std::optional<T> optional_from(const nlohmann::json& json) {
    if (json.is_null()) {
        return std::nullopt;
    }
    return json.get<T>();
}

std::int64_t non_negative(const nlohmann::json& json, const char* name) {
    // An unsigned number above the int64_t range, such as 9223372036854775808, turns negative in
    // the conversion and is refused here too. 5.0 and "5" fail the type check.
    if (!json.is_number_integer() || json.get<std::int64_t>() < 0) {
        throw std::invalid_argument(std::string(name) + " must be a non-negative integer.");
    }
    return json.get<std::int64_t>();
}

} // namespace

bool HttpFault::matches(std::string_view request_method, std::string_view request_path) const {
    if (!method.empty() && method != request_method) {
        return false;
    }
    if (!path.empty() && path.back() == '*') {
        return request_path.starts_with(std::string_view(path).substr(0, path.size() - 1));
    }
    return path == request_path;
}

nlohmann::json fault_json(const HttpFault& fault) {
    return {{"method", fault.method},
            {"path", fault.path},
            {"times", optional_json(fault.times)},
            {"delay_ms", fault.delay_ms},
            {"close", fault.close},
            {"status", optional_json(fault.status)},
            {"content_type", fault.content_type},
            {"body", optional_json(fault.body)},
            {"json_body_bytes", optional_json(fault.json_body_bytes)},
            {"stall_body", fault.stall_body}};
}

std::optional<std::string> parse_fault(const nlohmann::json& json, HttpFault& fault) {
    if (!json.is_object()) {
        return "A fault must be a JSON object.";
    }
    // Defaults first, so that a fault may name just the members it needs; names missing from this
    // object are refused.
    nlohmann::json merged = fault_json(HttpFault{});
    for (const auto& [key, value] : json.items()) {
        if (!merged.contains(key)) {
            return "Unknown fault member " + key + ".";
        }
        merged[key] = value;
    }
    try {
        HttpFault parsed;
        parsed.method = merged["method"].get<std::string>();
        parsed.path = merged["path"].get<std::string>();
        // Null stays none, meaning no limit, so it must not reach non_negative, which would throw.
        if (!merged["times"].is_null()) {
            parsed.times = non_negative(merged["times"], "times");
        }
        parsed.delay_ms = non_negative(merged["delay_ms"], "delay_ms");
        parsed.close = merged["close"].get<bool>();
        parsed.status = optional_from<unsigned>(merged["status"]);
        parsed.content_type = merged["content_type"].get<std::string>();
        parsed.body = optional_from<std::string>(merged["body"]);
        if (!merged["json_body_bytes"].is_null()) {
            parsed.json_body_bytes = static_cast<std::size_t>(
                non_negative(merged["json_body_bytes"], "json_body_bytes"));
        }
        parsed.stall_body = merged["stall_body"].get<bool>();
        if (parsed.path.empty()) {
            return "A fault needs a path.";
        }
        if (parsed.status && (*parsed.status < 100 || *parsed.status > 999)) {
            return "status must be between 100 and 999.";
        }
        // The smallest JSON object, {}, takes 2 bytes. The upper bound is 64 * 1024 * 1024 =
        // 67108864, written out in the message, so the two must change together.
        if (parsed.json_body_bytes &&
            (*parsed.json_body_bytes < 2 || *parsed.json_body_bytes > max_generated_body)) {
            return "json_body_bytes must be between 2 and 67108864.";
        }
        fault = std::move(parsed);
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string("Invalid fault: ") + error.what();
    }
}

nlohmann::json switches_json(const Switches& switches) {
    nlohmann::json faults = nlohmann::json::array();
    for (const HttpFault& fault : switches.http_faults) {
        faults.push_back(fault_json(fault));
    }
    return {{"auto_approve", switches.auto_approve},
            {"access_token_lifetime_seconds", switches.access_token_lifetime_seconds},
            {"refresh_token_lifetime_seconds", switches.refresh_token_lifetime_seconds},
            {"expires_in", switches.expires_in},
            {"drop_connections", switches.drop_connections},
            {"stream_mode", name_of(switches.stream_mode)},
            {"stream_first_message", switches.stream_first_message},
            {"stream_first_message_hex", optional_json(switches.stream_first_message_hex)},
            {"ready_delay_ms", switches.ready_delay_ms},
            {"result_state", optional_json(switches.result_state)},
            {"result_code", switches.result_code},
            {"result_text", optional_json(switches.result_text)},
            {"max_seconds", switches.max_seconds},
            {"omit_max_seconds", switches.omit_max_seconds},
            {"stream_url", optional_json(switches.stream_url)},
            {"http_faults", faults}};
}

std::optional<std::string> patch_switches(Switches& switches, const nlohmann::json& patch) {
    if (!patch.is_object()) {
        return "The switches must be a JSON object.";
    }
    // Starts from the current values, so {"ready_delay_ms":200} changes one switch and keeps the
    // rest. Merging is one level deep: a given http_faults replaces the whole list instead of
    // adding to it.
    nlohmann::json merged = switches_json(switches);
    for (const auto& [key, value] : patch.items()) {
        if (!merged.contains(key)) {
            return "Unknown switch " + key + ".";
        }
        merged[key] = value;
    }
    try {
        Switches parsed;
        parsed.auto_approve = merged["auto_approve"].get<bool>();
        parsed.access_token_lifetime_seconds =
            non_negative(merged["access_token_lifetime_seconds"], "access_token_lifetime_seconds");
        parsed.refresh_token_lifetime_seconds = non_negative(
            merged["refresh_token_lifetime_seconds"], "refresh_token_lifetime_seconds");
        // Kept as raw JSON of whatever type arrives, as result_code and max_seconds are below, so
        // that a test can have a string or a negative number sent.
        parsed.expires_in = merged["expires_in"];
        parsed.drop_connections = non_negative(merged["drop_connections"], "drop_connections");
        auto mode_name = merged["stream_mode"].get<std::string>();
        bool known_mode = false;
        for (const auto& [value, name] : stream_mode_names) {
            if (mode_name == name) {
                parsed.stream_mode = value;
                known_mode = true;
            }
        }
        if (!known_mode) {
            return "Unknown stream_mode " + mode_name + ".";
        }
        parsed.stream_first_message = merged["stream_first_message"].get<std::string>();
        parsed.stream_first_message_hex =
            optional_from<std::string>(merged["stream_first_message_hex"]);
        // Two digits make one byte: "fffe41" stands for the three bytes ff fe 41, while "fff" is
        // refused. An empty string passes.
        if (parsed.stream_first_message_hex &&
            (parsed.stream_first_message_hex->size() % 2 != 0 ||
             parsed.stream_first_message_hex->find_first_not_of("0123456789abcdefABCDEF") !=
                 std::string::npos)) {
            return "stream_first_message_hex must be an even number of hexadecimal digits.";
        }
        parsed.ready_delay_ms = non_negative(merged["ready_delay_ms"], "ready_delay_ms");
        parsed.result_state = optional_from<std::string>(merged["result_state"]);
        parsed.result_code = merged["result_code"];
        parsed.result_text = optional_from<std::string>(merged["result_text"]);
        parsed.max_seconds = merged["max_seconds"];
        parsed.omit_max_seconds = merged["omit_max_seconds"].get<bool>();
        parsed.stream_url = optional_from<std::string>(merged["stream_url"]);
        // A null list has no elements to visit and so clears the faults. One bad fault refuses the
        // entire patch, since parsed is then dropped.
        for (const auto& item : merged["http_faults"]) {
            HttpFault fault;
            if (auto error = parse_fault(item, fault)) {
                return error;
            }
            parsed.http_faults.push_back(std::move(fault));
        }
        switches = std::move(parsed);
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string("Invalid switches: ") + error.what();
    }
}

} // namespace voxlet::service
