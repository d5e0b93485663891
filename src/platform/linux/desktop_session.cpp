/*
 * Reads the session's environment variables and portal files into plain values, and picks the
 * program's paths from such values. The choosing functions, choose_desktop_paths and
 * portal_of_this_desktop, look only at their arguments, so they give the same answer for the same
 * input. The environment fills just three of the offers; the other flags stay false unless a
 * caller sets them before choosing. Portal files go through parse_portal_file into the list that
 * portal_of_this_desktop judges.
 */
#include "platform/linux/desktop_session.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace voxlet::platform {

namespace {

// A variable that is set but empty counts as not set.
bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string_view trimmed(std::string_view text) {
    // The carriage return is among the blanks so that lines ending in CRLF parse like others.
    constexpr std::string_view blanks = " \t\r";
    const auto first = text.find_first_not_of(blanks);
    // Text of blanks alone must leave here, since both searches would give npos and the length
    // below would make no sense. For " a " both give 1, so the length is 1.
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The parts between separators, without blanks around them; empty ones are left out.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    while (!text.empty()) {
        const auto end = text.find(separator);
        const auto part = trimmed(text.substr(0, end));
        if (!part.empty()) {
            parts.emplace_back(part);
        }
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return parts;
}

// Desktop names are matched as the frontend matches them, without regard to case: GNOME's
// file says "gnome", its session "GNOME".
bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        // tolower is undefined for negative values, which a plain char can hold, hence the casts.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool names(const std::vector<std::string>& list, std::string_view name) {
    return std::ranges::any_of(list,
                               [name](const std::string& item) { return same_name(item, name); });
}

std::string read_file(const std::filesystem::path& path) {
    // A file that cannot be opened reads as empty text, which parse_portal_file turns into a
    // backend without interfaces.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

} // namespace

SessionOffers session_offers_from_environment() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return SessionOffers{
        .x11_display = set("DISPLAY"),
        .wayland_session =
            set("WAYLAND_DISPLAY") || (type != nullptr && std::string_view(type) == "wayland"),
        .gnome = names(split(variable("XDG_CURRENT_DESKTOP"), ':'), "GNOME"),
    };
}

domain::DesktopPaths choose_desktop_paths(const SessionOffers& offers) {
    using namespace domain;
    // Without a Wayland session the defaults of DesktopPaths stand, and no other offer is looked
    // at.
    if (!offers.wayland_session) {
        return DesktopPaths{};
    }
    DesktopPaths paths{.wayland = true};
    // The order is the preference: with both a virtual keyboard and the portal on offer, the
    // virtual keyboard is taken.
    if (offers.virtual_keyboard) {
        paths.typing = TypingPath::VirtualKeyboard;
    } else if (offers.remote_desktop_portal) {
        paths.typing = TypingPath::RemoteDesktopPortal;
    } else {
        paths.typing = TypingPath::None;
    }
    // Chosen apart from typing, so a virtual keyboard may go together with the X11 selection.
    paths.clipboard =
        offers.data_control ? ClipboardPath::DataControl : ClipboardPath::X11Selection;
    if (offers.global_shortcuts_portal) {
        paths.shortcut = ShortcutPath::GlobalShortcutsPortal;
    } else {
        paths.shortcut =
            offers.gnome ? ShortcutPath::GnomeCustomShortcut : ShortcutPath::CommandLine;
    }
    // Only the compositor's list of windows says which one is focused; without it the rule that
    // the focus must not have moved cannot be checked, so the text goes where the user is now.
    paths.focus = paths.typing == TypingPath::VirtualKeyboard && offers.foreign_toplevel
                      ? FocusRule::SameWindow
                      : FocusRule::CurrentFocus;
    return paths;
}

PortalBackend parse_portal_file(std::string_view text) {
    PortalBackend backend;
    bool in_portal_group = false;
    for (const auto& raw : split(text, '\n')) {
        const auto line = trimmed(raw);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Any other group's header turns this off again, so an "Interfaces" key outside
            // [portal] is ignored.
            in_portal_group = line == "[portal]";
            continue;
        }
        const auto equals = line.find('=');
        if (!in_portal_group || equals == std::string_view::npos) {
            continue;
        }
        const auto key = trimmed(line.substr(0, equals));
        const auto value = trimmed(line.substr(equals + 1));
        if (key == "Interfaces") {
            // A closing semicolon, as in "a;b;", adds no empty entry. If the key is repeated, the
            // last line wins.
            backend.interfaces = split(value, ';');
        } else if (key == "UseIn") {
            backend.use_in = split(value, ';');
        }
    }
    return backend;
}

bool portal_of_this_desktop(const PortalBackends& backends, std::string_view interface) {
    // A configuration settles the matter before the installed backends are looked at.
    if (backends.configured) {
        return true;
    }
    const std::string backend_interface = "org.freedesktop.impl.portal." + std::string(interface);
    // Tells apart two ways of finding no match. Under "sway", a backend that has the interface but
    // names only "KDE" sets this and the answer is false; if no backend has the interface, it
    // stays false and the answer is true.
    bool any = false;
    for (const auto& backend : backends.installed) {
        if (std::ranges::find(backend.interfaces, backend_interface) == backend.interfaces.end()) {
            continue;
        }
        any = true;
        if (std::ranges::any_of(backends.desktops, [&backend](const std::string& desktop) {
                return names(backend.use_in, desktop);
            })) {
            return true;
        }
    }
    return !any;
}

PortalBackends portal_backends_from_environment() {
    PortalBackends backends{.desktops = split(variable("XDG_CURRENT_DESKTOP"), ':')};
    const std::string portal_dir = variable("XDG_DESKTOP_PORTAL_DIR");
    const std::filesystem::path portals =
        portal_dir.empty() ? "/usr/share/xdg-desktop-portal/portals" : portal_dir;
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields no entries instead of
    // throwing. The installed list then stays empty, and portal_of_this_desktop answers true.
    for (const auto& entry : std::filesystem::directory_iterator(portals, error)) {
        if (entry.path().extension() == ".portal") {
            backends.installed.push_back(parse_portal_file(read_file(entry.path())));
        }
    }
    // Where the frontend looks for its configuration: the user's, the system's, the packages'.
    std::vector<std::filesystem::path> folders;
    const std::string config_home = variable("XDG_CONFIG_HOME");
    const std::string home = variable("HOME");
    // XDG_CONFIG_HOME replaces ~/.config rather than adding to it; with neither variable set,
    // there is no user folder.
    if (!config_home.empty()) {
        folders.emplace_back(config_home);
    } else if (!home.empty()) {
        folders.emplace_back(std::filesystem::path(home) / ".config");
    }
    const auto config_dirs = split(variable("XDG_CONFIG_DIRS"), ':');
    if (config_dirs.empty()) {
        folders.emplace_back("/etc/xdg");
    }
    folders.insert(folders.end(), config_dirs.begin(), config_dirs.end());
    // Must run before the /usr/share folder is added, because that path already ends in the
    // subfolder's name.
    for (auto& folder : folders) {
        folder /= "xdg-desktop-portal";
    }
    folders.emplace_back("/usr/share/xdg-desktop-portal");
    // For "ubuntu:GNOME" the names are portals.conf, ubuntu-portals.conf and gnome-portals.conf.
    std::vector<std::string> files{"portals.conf"};
    for (const auto& desktop : backends.desktops) {
        std::string lower;
        std::ranges::transform(desktop, std::back_inserter(lower), [](char c) {
            return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        });
        files.push_back(lower + "-portals.conf");
    }
    for (const auto& folder : folders) {
        for (const auto& file : files) {
            // One existing file in any folder is enough, and its contents are not read. The error
            // code makes a path that cannot be examined count as absent instead of throwing.
            if (std::filesystem::is_regular_file(folder / file, error)) {
                backends.configured = true;
            }
        }
    }
    return backends;
}

} // namespace voxlet::platform
