#include "platform/linux/desktop_session.h"

#include <cstdlib>
#include <string_view>

namespace voxlet::platform {

namespace {

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

SessionOffers session_offers_from_environment() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return SessionOffers{
        .x11_display = set("DISPLAY"),
        .wayland_session =
            set("WAYLAND_DISPLAY") || (type != nullptr && std::string_view(type) == "wayland"),
    };
}

domain::DesktopPaths choose_desktop_paths(const SessionOffers& offers) {
    using namespace domain;
    if (!offers.wayland_session) {
        return DesktopPaths{};
    }
    DesktopPaths paths{.wayland = true};
    if (offers.virtual_keyboard) {
        paths.typing = TypingPath::VirtualKeyboard;
    } else if (offers.remote_desktop_portal) {
        paths.typing = TypingPath::RemoteDesktopPortal;
    } else {
        paths.typing = TypingPath::None;
    }
    paths.clipboard =
        offers.data_control ? ClipboardPath::DataControl : ClipboardPath::X11Selection;
    paths.shortcut = offers.global_shortcuts_portal ? ShortcutPath::GlobalShortcutsPortal
                                                    : ShortcutPath::CommandLine;
    // Only the compositor's list of windows says which one is focused; without it the rule that
    // the focus must not have moved cannot be checked, so the text goes where the user is now.
    paths.focus = paths.typing == TypingPath::VirtualKeyboard && offers.foreign_toplevel
                      ? FocusRule::SameWindow
                      : FocusRule::CurrentFocus;
    return paths;
}

} // namespace voxlet::platform
