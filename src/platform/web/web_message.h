#pragma once

#include "base/result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace voxlet::platform {

// The messages between a page and the Windows shell, each one JSON text:
//   page -> shell  {"id": 7, "command": "get_state", "args": {...}}
//   shell -> page  {"id": 7, "ok": true, "value": ...} or {"id": 7, "ok": false, "error": "..."}
//   shell -> page  {"event": "dictation-state", "payload": ...}
// The id pairs an answer with its call, since a web message has no reply of its own.

struct CommandCall {
    std::uint64_t id = 0;
    std::string name;
    nlohmann::json args; // always an object
};

// A message that is not a command call; `id` is where the refusal goes, when the message had one.
struct MalformedCall {
    std::optional<std::uint64_t> id;
};

inline constexpr std::string_view malformed_command_sentence = "The page sent a malformed command.";

std::variant<CommandCall, MalformedCall> read_command_call(std::string_view message);

// The answer to call `id`: the command's JSON value or its sentence.
std::string reply_message(std::uint64_t id, const Result<nlohmann::json>& answer);

// An event for every page.
std::string event_message(std::string_view event, const nlohmann::json& payload);

} // namespace voxlet::platform
