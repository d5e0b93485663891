/*
 * Turns start at login on and off by writing, checking and deleting one desktop entry in the
 * user's autostart folder. The entry file is the only record: objects hold just the program path
 * and the entry path, and each call looks at the disk again. Registration builds the whole text
 * first, with the path quoted for the Exec key, and then hands it over to replace the file.
 * Failures come back as results with a sentence for the user.
 */
#include "platform/linux/autostart_xdg.h"

#include "app/app_config.h"
#include "base/durable_file.h"
#include "platform/linux/xdg_dirs.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace voxlet::platform {

namespace fs = std::filesystem;

namespace {

// Quotes a program path for an Exec key: inside double quotes, `"`, backquote, `$` and `\` take a
// backslash; then the key's own string escaping doubles every backslash, so a backslash in the
// path is written as four and the others as `\\` and the character. `%` is doubled.
std::string exec_quoted(const std::string& path) {
    // A path of only these characters needs no quotes. A space, `%` or `$` fails the test and
    // sends the whole path through the quoting below. The parameter is unsigned char because
    // isalnum is undefined for negative values, which bytes of UTF-8 names can be.
    const bool plain = std::all_of(path.begin(), path.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 ||
               std::string_view("/._+-").find(static_cast<char>(c)) != std::string_view::npos;
    });
    if (plain) {
        return path;
    }
    // For example /opt/a$b comes out as "/opt/a\\$b": string unescaping turns the two backslashes
    // into one, and the quoting rule then reads \$ as a plain dollar sign.
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '\\') {
            quoted += "\\\\\\\\";
            continue;
        }
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
        }
        if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

Result<std::string> autostart_entry_text(const fs::path& executable) {
    const std::string path = executable.string();
    // A desktop entry is line based: a control character cannot be part of its command.
    if (std::any_of(path.begin(), path.end(),
                    [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        return fail("Voxlet cannot start at login from a folder whose name has a line break or "
                    "another control character.");
    }
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=" << app::product_name << "\n"
         << "Comment=" << app::description << "\n"
         << "Exec=" << exec_quoted(path) << " --autostart\n"
         << "Terminal=false\n"
         << "X-GNOME-Autostart-enabled=true\n";
    return Result<std::string>(boost::system::in_place_value, text.str());
}

XdgAutostart::XdgAutostart(fs::path executable, fs::path entry)
    : m_executable(std::move(executable)), m_entry(std::move(entry)) {}

Result<XdgAutostart> XdgAutostart::create() {
    auto config = xdg_config_home();
    if (!config) {
        return config.error();
    }
    std::error_code error;
    // The link names the running binary itself, so the entry does not depend on argv[0] or the
    // working directory.
    auto executable = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return fail("Could not find the Voxlet program file.");
    }
    return XdgAutostart(std::move(executable),
                        *config / "autostart" / (std::string(app::identifier) + ".desktop"));
}

Result<bool> XdgAutostart::is_registered() {
    std::error_code error;
    const bool exists = fs::is_regular_file(m_entry, error);
    // A missing entry is the normal "off" state, not a failure, so that one error code passes
    // through to the next check.
    if (error && error != std::errc::no_such_file_or_directory) {
        return fail("Could not read the login startup entry.");
    }
    if (!exists) {
        return false;
    }
    std::ifstream file(m_entry);
    std::stringstream text;
    text << file.rdbuf();
    // A failed open leaves its mark on `file`. An empty entry marks only `text` as failed, so it
    // counts as not registered.
    if (!file) {
        return fail("Could not read the login startup entry.");
    }
    const std::string content = text.str();
    // An entry can exist and still be off: Hidden=true tells the desktop to ignore it. The leading
    // newline ties the match to the start of a line.
    return content.find("--autostart") != std::string::npos &&
           content.find("\nHidden=true") == std::string::npos;
}

Status XdgAutostart::register_at_login() {
    std::error_code error;
    fs::create_directories(m_entry.parent_path(), error);
    if (error) {
        return fail("Could not change login startup. Check your system permissions.");
    }
    // A path that is refused here returns before the replacement, so an existing entry stays as it
    // was.
    const auto text = autostart_entry_text(m_executable);
    if (!text) {
        return text.error();
    }
    if (!replace_file_durably(m_entry, m_entry.string() + ".tmp", *text)) {
        return fail("Could not change login startup. Check your system permissions.");
    }
    return {};
}

Status XdgAutostart::unregister_at_login() {
    std::error_code error;
    // Removing a file that does not exist sets no error, so turning startup off twice succeeds.
    fs::remove(m_entry, error);
    if (error) {
        return fail("Could not change login startup. Check your system permissions.");
    }
    return {};
}

} // namespace voxlet::platform
