#pragma once

#include "platform/autostart.h"

#include <filesystem>
#include <string>

namespace voxlet::platform {

// Start at login through a value under the user's
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run key, whose command runs this
// program with "--autostart".
class RunKeyAutostart final : public Autostart {
public:
    static constexpr const wchar_t* run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

    // `executable` is the program to start; `value_name` the name of its value under the key.
    RunKeyAutostart(std::filesystem::path executable, std::wstring value_name);
    // The value "Voxlet" for the running program.
    static Result<RunKeyAutostart> create();

    Result<bool> is_registered() override;
    Status register_at_login() override;
    Status unregister_at_login() override;

    // The value's command: the quoted program path and "--autostart".
    [[nodiscard]] std::wstring command() const;

private:
    std::filesystem::path m_executable;
    std::wstring m_value_name;
};

} // namespace voxlet::platform
