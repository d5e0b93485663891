#include "shortcuts/shortcuts_state.h"

namespace voxlet::shortcuts {

nlohmann::json to_json(const ShortcutStatus& status) {
    nlohmann::json payload{{"available", status.available}, {"description", status.description}};
    if (status.wayland) {
        payload["wayland"] = *status.wayland;
    }
    return payload;
}

} // namespace voxlet::shortcuts
