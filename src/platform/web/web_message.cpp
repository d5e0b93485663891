#include "platform/web/web_message.h"

namespace voxlet::platform {

namespace {

// Text that is not valid UTF-8 (a path, a device name) is sent with replacement characters
// rather than failing the whole message.
std::string dump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::uint64_t> id_of(const nlohmann::json& message) {
    const auto found = message.find("id");
    if (found == message.end() || !found->is_number_unsigned()) {
        return std::nullopt;
    }
    return found->get<std::uint64_t>();
}

} // namespace

std::variant<CommandCall, MalformedCall> read_command_call(std::string_view message) {
    const auto value = nlohmann::json::parse(message, nullptr, false);
    if (!value.is_object()) {
        return MalformedCall{};
    }
    const auto id = id_of(value);
    const auto command = value.find("command");
    if (!id || command == value.end() || !command->is_string() ||
        command->get_ref<const std::string&>().empty()) {
        return MalformedCall{id};
    }
    nlohmann::json args = nlohmann::json::object();
    if (const auto found = value.find("args"); found != value.end() && !found->is_null()) {
        if (!found->is_object()) {
            return MalformedCall{id};
        }
        args = *found;
    }
    return CommandCall{*id, command->get<std::string>(), std::move(args)};
}

std::string reply_message(std::uint64_t id, const Result<nlohmann::json>& answer) {
    nlohmann::json message = {{"id", id}, {"ok", answer.has_value()}};
    if (answer) {
        message["value"] = *answer;
    } else {
        message["error"] = answer.error().text();
    }
    return dump(message);
}

std::string event_message(std::string_view event, const nlohmann::json& payload) {
    return dump(nlohmann::json{{"event", event}, {"payload", payload}});
}

} // namespace voxlet::platform
