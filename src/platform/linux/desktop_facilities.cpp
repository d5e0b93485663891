#include "platform/linux/desktop_facilities.h"

#include "platform/linux/clipboard_gtk.h"
#include "platform/linux/clipboard_paste_wayland.h"
#include "platform/linux/clipboard_wayland.h"
#include "platform/linux/global_shortcuts_bindings.h"
#include "platform/linux/global_shortcuts_portal.h"
#include "platform/linux/global_shortcuts_x11.h"
#include "platform/linux/keyboard_portal.h"
#include "platform/linux/keyboard_wayland.h"
#include "platform/linux/keyboard_x11.h"
#include "platform/linux/paths_xdg.h"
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
    TypingResult type_text(const std::string&) override {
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

// An interface counts only where a backend of this desktop serves it: another desktop's would
// bind keys no compositor here fires, or type through a compositor that is not running.
void add_portal_offers(const PortalConnection& portal, const PortalBackends& backends,
                       SessionOffers& offers) {
    offers.global_shortcuts_portal =
        portal.interface_version("org.freedesktop.portal.GlobalShortcuts").has_value() &&
        portal_of_this_desktop(backends, "GlobalShortcuts");
    offers.remote_desktop_portal =
        portal.interface_version("org.freedesktop.portal.RemoteDesktop").has_value() &&
        portal_of_this_desktop(backends, "RemoteDesktop");
}

// Where the RemoteDesktop portal's restore token is kept: beside the settings.
std::filesystem::path restore_token_file() {
    auto folder = XdgPaths().settings_folder();
    return folder ? *folder / "remote-desktop-token" : std::filesystem::path();
}

} // namespace

DesktopFacilities desktop_facilities(X11GlobalShortcuts* own_shortcuts, SessionOffers offers,
                                     const PortalBackends& backends) {
    DesktopFacilities facilities;
    if (offers.wayland_session) {
        if (auto connection = WaylandConnection::create()) {
            facilities.wayland = std::move(*connection);
            add_compositor_offers(*facilities.wayland, offers);
        }
        if (auto portal = PortalConnection::create()) {
            facilities.portal = std::move(*portal);
            add_portal_offers(*facilities.portal, backends, offers);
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
    // The portal's keyboard only where the compositor's own is missing: it asks the user for
    // consent, the virtual keyboard does not.
    if (facilities.portal && offers.remote_desktop_portal && !facilities.keyboard) {
        // What the desktop's layout cannot type is pasted, where the clipboard can be lent.
        std::unique_ptr<PasteClipboard> paste;
        if (facilities.wayland && offers.data_control) {
            if (auto lent = WaylandPasteClipboard::create(*facilities.wayland)) {
                paste = std::move(*lent);
            }
        }
        if (auto keyboard = PortalKeyboard::create(*facilities.portal, restore_token_file(), {},
                                                   std::move(paste))) {
            facilities.keyboard = std::move(*keyboard);
        } else {
            offers.remote_desktop_portal = false;
        }
    }
    std::optional<Sentence> no_shortcut;
    if (facilities.portal && offers.global_shortcuts_portal) {
        if (auto shortcuts = PortalGlobalShortcuts::create(*facilities.portal)) {
            facilities.wayland_shortcuts = std::move(*shortcuts);
        } else {
            offers.global_shortcuts_portal = false;
            no_shortcut = shortcuts.error();
        }
    }
    facilities.paths = choose_desktop_paths(offers);
    if (facilities.paths.shortcut == domain::ShortcutPath::CommandLine) {
        facilities.wayland_shortcuts = std::make_unique<DesktopBindingShortcuts>(
            no_shortcut.value_or(Sentence(no_shortcut_portal)));
    } else if (facilities.paths.shortcut == domain::ShortcutPath::GnomeCustomShortcut) {
        facilities.wayland_shortcuts = std::make_unique<DesktopBindingShortcuts>(
            no_shortcut.value_or(Sentence(no_shortcut_portal_gnome)));
    }
    facilities.shortcuts = facilities.wayland_shortcuts
                               ? facilities.wayland_shortcuts.get()
                               : static_cast<GlobalShortcuts*>(own_shortcuts);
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
