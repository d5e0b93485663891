#pragma once

#include "platform/autostart.h"

#include <filesystem>

namespace voxlet::platform {

// Start at login through an XDG autostart entry whose command runs this program with "--autostart".
class XdgAutostart final : public Autostart {
public:
    // `executable` is the program to start; `entry` the desktop entry file to write.
    XdgAutostart(std::filesystem::path executable, std::filesystem::path entry);

    // The entry under $XDG_CONFIG_HOME/autostart for the running program.
    static Result<XdgAutostart> create();

    Result<bool> is_registered() override;
    Status register_at_login() override;
    Status unregister_at_login() override;

    const std::filesystem::path& entry_path() const { return m_entry; }

private:
    std::filesystem::path m_executable;
    std::filesystem::path m_entry;
};

// The desktop entry's text for `executable`; refused for a path with a control character.
Result<std::string> autostart_entry_text(const std::filesystem::path& executable);

} // namespace voxlet::platform
