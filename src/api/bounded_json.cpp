#include "api/bounded_json.h"

namespace voxlet::api {

std::optional<nlohmann::json> parse_bounded_json(std::string_view text) {
    using Event = nlohmann::json::parse_event_t;
    bool too_deep = false;
    // The parser keeps its own stack, so it scans any depth safely; a container that would sit
    // deeper than the bound is dropped before anything is built inside it.
    const nlohmann::json::parser_callback_t refuse_deep = [&too_deep](int depth, Event event,
                                                                      nlohmann::json&) {
        if ((event == Event::object_start || event == Event::array_start) &&
            depth >= max_json_depth) {
            too_deep = true;
            return false;
        }
        return true;
    };
    auto value = nlohmann::json::parse(text, refuse_deep, false);
    if (too_deep || value.is_discarded()) {
        return std::nullopt;
    }
    return std::optional<nlohmann::json>(std::move(value));
}

} // namespace voxlet::api
