#include "platform/linux/desktop_facilities.h"

#include "platform/linux/clipboard_gtk.h"
#include "platform/linux/clipboard_wayland.h"
#include "platform/linux/keyboard_wayland.h"
#include "platform/linux/keyboard_x11.h"
#include "platform/linux/wayland_toplevels.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace voxlet::platform {

namespace {

// A desktop with no way to type into other programs. Delivery never asks it to type (the text
// goes on the clipboard instead); should anything ask, it says why nothing was typed.
class NoKeyboard final : public Keyboard {
public:
    std::optional<WindowHandle> focused_window() override { return std::nullopt; }
    Status type_text(const std::string&) override {
        return fail("This desktop offers no way to type into other programs.");
    }
};

void add_compositor_offers(WaylandConnection& connection, SessionOffers& offers) {
    const auto dispatch = connection.hold_dispatch();
    const bool seat = connection.seat() != nullptr;
    offers.virtual_keyboard =
        seat && connection.global(zwp_virtual_keyboard_manager_v1_interface.name).has_value();
    offers.data_control =
        seat && connection.global(zwlr_data_control_manager_v1_interface.name).has_value();
    offers.foreign_toplevel =
        connection.global(zwlr_foreign_toplevel_manager_v1_interface.name).has_value();
}

} // namespace

DesktopFacilities desktop_facilities(X11GlobalShortcuts* own_shortcuts, SessionOffers offers) {
    DesktopFacilities facilities;
    if (offers.wayland_session) {
        if (auto connection = WaylandConnection::create()) {
            facilities.wayland = std::move(*connection);
            add_compositor_offers(*facilities.wayland, offers);
        }
    }
    if (facilities.wayland && offers.virtual_keyboard) {
        auto toplevels =
            offers.foreign_toplevel ? WaylandToplevels::create(*facilities.wayland) : nullptr;
        offers.foreign_toplevel = toplevels != nullptr;
        if (auto keyboard = WaylandKeyboard::create(*facilities.wayland, std::move(toplevels))) {
            facilities.keyboard = std::move(*keyboard);
        } else {
            offers.virtual_keyboard = false;
        }
    }
    if (facilities.wayland && offers.data_control) {
        if (auto clipboard = WaylandDataControlClipboard::create(*facilities.wayland)) {
            facilities.clipboard = std::move(*clipboard);
        } else {
            offers.data_control = false;
        }
    }
    facilities.paths = choose_desktop_paths(offers);
    if (!facilities.keyboard) {
        if (facilities.paths.typing == domain::TypingPath::X11Keys) {
            facilities.keyboard = std::make_unique<X11Keyboard>(own_shortcuts);
        } else {
            facilities.keyboard = std::make_unique<NoKeyboard>();
        }
    }
    if (!facilities.clipboard) {
        facilities.clipboard = std::make_unique<GtkTextClipboard>();
    }
    return facilities;
}

} // namespace voxlet::platform
